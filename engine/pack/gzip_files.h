#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/text/kx_string.h"

/// @file
/// Whole-file gzip coding with zlib's gz functions, through files in the private
/// temporary directory. Buffers come back owned by the caller; null means failure.

/// Decodes one gzip file held in memory into a new buffer (its size in producedLength);
/// null on failure. With outputLimit set, output beyond that many bytes fails the call.
std::unique_ptr<uint8_t[]> GunzipMemory(const uint8_t* bytes, size_t length, size_t& producedLength,
                                        size_t outputLimit = std::numeric_limits<size_t>::max());

/// Encodes bytes as a gzip file at maximum compression into a new buffer (its size in
/// producedLength); null on failure.
std::unique_ptr<uint8_t[]> GzipMemory(const uint8_t* bytes, size_t length, size_t& producedLength);

/// Decodes "name.gz" into "name" (path may be either) and deletes the ".gz" file.
/// 1 on success, 0 on failure, which leaves the input and no partial output.
int GunzipFile(const String& path);

/// Encodes path into path + ".gz" with a zlib writing mode such as "wb9" (an "a" mode
/// appends) and deletes path. 1 on success, 0 on failure, which leaves the input and,
/// for a "w" mode, no partial output; reading modes are refused.
int GzipFile(const String& path, const String& mode);
