#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The program's information dictionary: what it calls itself and which version it is, compiled
// in from the build (the version is the project's version in CMake). Keys:
//
//     "CFBundleName"                "Velmora"
//     "CFBundleDisplayName"         "Velmora"
//     "CFBundleExecutable"          "velmora"
//     "CFBundleVersion"             the project's version ("1.0.0")
//     "CFBundleShortVersionString"  the project's version
//
// Readers take a value only when it is a string, as callers of the platform's dictionary do.
namespace BundleInfo {

QVariantMap infoDictionary();
// Replaces the dictionary (tests: a missing key, another version); none puts the built one back.
void setInfoDictionary(std::optional<QVariantMap> dictionary);

// The string under `key`; none when it is missing or not a string.
std::optional<QString> string(const QString& key);

// The program's name: "CFBundleName", else "CFBundleDisplayName", else "CFBundleExecutable",
// else the empty string.
QString appName();
// "CFBundleName", or the empty string.
QString bundleName();

} // namespace BundleInfo
