/*
 * Writes a fresh UUID as 36 lower-case characters into the caller's buffer.
 */
#include "utilz/PebbleUtilz.h"

#include <uuid/uuid.h>

bool CreateGUID(char* out) {
  if (out == nullptr) return false;
  uuid_t id;
  uuid_generate(id);
  uuid_unparse_lower(id, out);
  return true;
}
