#pragma once
#include <cstdint>
#include <cstdio>

// A thin wrapper over libvorbisfile, so that code outside the platform layer can decode
// Ogg Vorbis without its headers. The calls mirror ov_open, ov_info, ov_pcm_total,
// ov_read and ov_clear.
namespace sound {

struct OggVorbisFile;

// Opens a Vorbis stream on an open file. On success the stream owns `file` (OggClear closes
// it) and 0 is returned; on failure a negative code is returned and `file` stays the
// caller's to close.
int OggOpen(std::FILE* file, OggVorbisFile** stream);

// Channel count and sample rate of a logical bitstream (-1: the current one).
bool OggInfo(OggVorbisFile* stream, int link, int* channels, long* rate);

// Sample frames in a logical bitstream or, with link -1, in the whole stream; negative on
// error.
int64_t OggPcmTotal(OggVorbisFile* stream, int link);

// Decodes up to `length` bytes: bigEndian 0/1, word 1 or 2 bytes, isSigned 0/1. Returns the
// byte count, 0 at the end, negative on a damaged stream.
long OggRead(OggVorbisFile* stream, char* buffer, int length, int bigEndian, int word, int isSigned);

// Ends the stream and closes its file.
void OggClear(OggVorbisFile* stream);

}  // namespace sound
