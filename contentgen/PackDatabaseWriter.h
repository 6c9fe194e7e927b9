// Writes pattern.dat and event.dat from the catalog's rows, with the table
// layout of the content schema. Every row column must be a schema column of
// its table; the file is written to a temporary name and renamed, so a
// failed build never leaves a half-written database.
#pragma once

#include <filesystem>
#include <string>

#include "contentgen/PackCatalog.h"

namespace contentgen {

enum class DatabaseKind { Content, Event };

// false with a message in *error.
bool WritePackDatabase(const TableRows& rows, DatabaseKind kind, const std::filesystem::path& path,
                       std::string* error);

}  // namespace contentgen
