// The JEDEC rewrite that unburn and unburnx share: the map in `in` copied to
// `out` with `fuse_checksum` in place of the first C field's digits, the V
// fields renumbered from 0001 and the transmission checksum of the bytes
// written after ETX.
#pragma once

#include <cstdio>
#include <string>

#include "unburn/jedfmt.h"

void jed_rewrite(jed_input& in, std::FILE* out, const std::string& fuse_checksum);
