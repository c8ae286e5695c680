/*
 * Hides libvorbisfile behind an opaque struct that holds its OggVorbis_File, allocated by OggOpen
 * and freed by OggClear. The other calls forward to the library and return its error code when
 * given no stream.
 */
#include "platform/sound/ogg_file.h"

#include <vorbis/vorbisfile.h>

#include <new>
#include <string>
#include "platform/os/last_error.h"

namespace sound {

struct OggVorbisFile {
    OggVorbis_File vf;
};

int OggOpen(std::FILE* file, OggVorbisFile** stream) {
    if (!file || !stream) {
        // Null arguments and a failed allocation both report OV_EFAULT, and the file is left
        // untouched.
        return OV_EFAULT;
    }
    *stream = nullptr;
    auto* s = new (std::nothrow) OggVorbisFile;
    if (!s) {
        return OV_EFAULT;
    }
    // ov_open closes nothing when it fails, so the caller keeps the file then.
    int result = ov_open(file, &s->vf, nullptr, 0);
    if (result != 0) {
        os::SetLastError(result == OV_ENOTVORBIS
                             ? "not an Ogg Vorbis file"
                             : "cannot read the Ogg Vorbis file (error " + std::to_string(result) + ")");
        // Only the wrapper is freed here; the file is not closed.
        delete s;
        return result;
    }
    *stream = s;
    return 0;
}

bool OggInfo(OggVorbisFile* stream, int link, int* channels, long* rate) {
    if (!stream) {
        return false;
    }
    vorbis_info* info = ov_info(&stream->vf, link);
    // When ov_info gives null, false is returned and the outputs are left unwritten.
    if (!info) {
        return false;
    }
    *channels = info->channels;
    *rate = info->rate;
    return true;
}

int64_t OggPcmTotal(OggVorbisFile* stream, int link) { return stream ? ov_pcm_total(&stream->vf, link) : OV_EINVAL; }

long OggRead(OggVorbisFile* stream, char* buffer, int length, int bigEndian, int word, int isSigned) {
    if (!stream) {
        return OV_EINVAL;
    }
    // The link number that ov_read reports is discarded.
    int section = 0;
    return ov_read(&stream->vf, buffer, length, bigEndian, word, isSigned, &section);
}

void OggClear(OggVorbisFile* stream) {
    if (stream) {
        ov_clear(&stream->vf);
        delete stream;
    }
}

}  // namespace sound
