// The accounts storage the options name, opened by the service and by the
// operator's commands that change an account without serving.
#pragma once

#include <memory>
#include <string>

#include "server/ServiceOptions.h"
#include "server/SqlConnection.h"

namespace server {

// PostgreSQL when --db is given, else SQLite in <data>/service.db (created
// when missing). Throws DatabaseError.
std::unique_ptr<SqlConnection> OpenAccountDatabase(const ServiceOptions& options);

// Sets the account's grade. False with `message` saying why when the
// storage cannot be opened or there is no such user (a SQLite storage that
// does not exist yet is not created); true with a line for the operator.
bool ApplyGradeChange(const ServiceOptions& options, const GradeChange& change, std::string& message);

}  // namespace server
