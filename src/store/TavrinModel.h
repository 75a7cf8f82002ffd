#pragma once

#include "platform/ObjectModel.h"

#include <memory>

// The object model "Tavrin": tasks, runs and tags, with the store's schema steps.
namespace TavrinModel {
inline constexpr const char* name = "Tavrin";
// The one model of the program, made on first use.
std::shared_ptr<const ObjectModel> shared();
} // namespace TavrinModel
