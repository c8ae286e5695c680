#include "engine/pack/gzip_files.h"

#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/temp_dir.h"

namespace {

constexpr unsigned kBlock = 16384;

bool EndsWithGz(const std::string& path) { return path.size() >= 4 && path.compare(path.size() - 3, 3, ".gz") == 0; }

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t length) {
    std::FILE* f = os::OpenFile(path, "wb");
    if (!f) {
        return false;
    }
    bool ok = length == 0 || std::fwrite(bytes, 1, length, f) == length;
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path, size_t& length) {
    length = 0;
    std::vector<uint8_t> bytes;
    if (!os::ReadWholeFile(path, bytes)) {
        return nullptr;
    }
    // Never null for a file that was read, even an empty one.
    auto buffer = std::make_unique<uint8_t[]>(bytes.empty() ? 1 : bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    length = bytes.size();
    return buffer;
}

int Gunzip(const std::string& path, size_t outputLimit) {
    std::string input = path;
    std::string output = path;
    if (EndsWithGz(path)) {
        output = path.substr(0, path.size() - 3);
    } else {
        input = path + ".gz";
    }
    std::string existing = os::FindExistingPath(input);
    if (existing.empty()) {
        return 0;
    }
    gzFile in = gzopen(existing.c_str(), "rb");
    if (!in) {
        return 0;
    }
    // zlib passes a file that is not gzip through unchanged; that is not a decoding.
    if (gzdirect(in)) {
        gzclose(in);
        return 0;
    }
    std::string created = os::PathForCreate(output);
    std::FILE* out = created.empty() ? nullptr : os::OpenFile(created, "wb");
    if (!out) {
        gzclose(in);
        return 0;
    }
    std::vector<uint8_t> block(kBlock);
    size_t total = 0;
    bool ok = true;
    for (;;) {
        int n = gzread(in, block.data(), kBlock);
        if (n == 0) {
            break;
        }
        if (n < 0 || size_t(n) > outputLimit - total || std::fwrite(block.data(), 1, size_t(n), out) != size_t(n)) {
            ok = false;
            break;
        }
        total += size_t(n);
    }
    ok = (std::fclose(out) == 0) && ok;
    // A stream cut short shows only here, after the data read so far came out.
    ok = (gzclose(in) == Z_OK) && ok;
    if (!ok) {
        os::DeleteFile(created);
        return 0;
    }
    os::DeleteFile(existing);
    return 1;
}

// Memory to memory through a pair of temporary files, name and name.gz: the bytes are
// written to the packed one when fromPacked, else to the plain one, convert runs on the
// plain name, and the other file is read back. Neither file outlives the call, whatever
// happened.
template <class Convert>
std::unique_ptr<uint8_t[]> ConvertThroughTempFiles(const uint8_t* bytes, size_t length, size_t& producedLength,
                                                   bool fromPacked, Convert convert) {
    producedLength = 0;
    std::string plain = os::CreateUniqueTempFile();
    if (plain.empty()) {
        return nullptr;
    }
    std::string packed = plain + ".gz";
    const std::string& from = fromPacked ? packed : plain;
    const std::string& to = fromPacked ? plain : packed;
    std::unique_ptr<uint8_t[]> result;
    if (WriteWholeFile(from, bytes, length) && convert(plain)) {
        result = ReadWholeFile(to, producedLength);
    }
    os::DeleteFile(plain);
    os::DeleteFile(packed);
    return result;
}

}  // namespace

int GunzipFile(const String& path) { return Gunzip(path.Text(), std::numeric_limits<size_t>::max()); }

int GzipFile(const String& path, const String& mode) {
    std::string input = path.Text();
    // Only writing modes make sense; a reading mode would open an existing ".gz" file.
    char kind = mode.Text()[0];
    if (kind != 'w' && kind != 'a') {
        return 0;
    }
    std::FILE* in = os::OpenFile(input, "rb");
    if (!in) {
        return 0;
    }
    std::string created = os::PathForCreate(input + ".gz");
    gzFile out = created.empty() ? nullptr : gzopen(created.c_str(), mode.Text());
    if (!out) {
        std::fclose(in);
        return 0;
    }
    std::vector<uint8_t> block(kBlock);
    bool ok = true;
    for (;;) {
        size_t n = std::fread(block.data(), 1, kBlock, in);
        if (n > 0 && gzwrite(out, block.data(), unsigned(n)) != int(n)) {
            ok = false;
            break;
        }
        if (n < kBlock) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    ok = (gzclose(out) == Z_OK) && ok;
    if (!ok) {
        if (kind == 'w') {  // an appended-to file keeps what it held
            os::DeleteFile(created);
        }
        return 0;
    }
    os::DeleteFile(os::FindExistingPath(input));
    return 1;
}

std::unique_ptr<uint8_t[]> GunzipMemory(const uint8_t* bytes, size_t length, size_t& producedLength,
                                        size_t outputLimit) {
    return ConvertThroughTempFiles(bytes, length, producedLength, true,
                                   [&](const std::string& plain) { return Gunzip(plain, outputLimit); });
}

std::unique_ptr<uint8_t[]> GzipMemory(const uint8_t* bytes, size_t length, size_t& producedLength) {
    return ConvertThroughTempFiles(bytes, length, producedLength, false,
                                   [](const std::string& plain) { return GzipFile(plain.c_str(), "wb9") != 0; });
}
