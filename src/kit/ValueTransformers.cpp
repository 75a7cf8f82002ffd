/*
 * Hands the registry one shared instance of each kit transformer, keyed by the name its own class
 * reports, so no name is spelled out a second time here.
 */
#include "ValueTransformers.h"

#include "kit/ColorValueTransformer.h"
#include "kit/NilToEmptyStringValueTransformer.h"

#include <memory>

void registerKitValueTransformers()
{
    ValueTransformer::setValueTransformer(NilToEmptyStringValueTransformer::name(),
        std::make_shared<NilToEmptyStringValueTransformer>());
    ValueTransformer::setValueTransformer(
        ColorValueTransformer::name(), std::make_shared<ColorValueTransformer>());
}
