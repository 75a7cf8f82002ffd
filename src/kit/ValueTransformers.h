#pragma once

// Registers the kit's transformers under their names, "NilToEmptyStringValueTransformer" first,
// then "ColorValueTransformer". The application calls this once at launch; calling it again
// replaces the instances in place.
void registerKitValueTransformers();
