/*
 * Compresses and decompresses single blocks in the LZRW3-A format, using a table of earlier
 * positions that holds 4096 entries in 512 partitions of eight slots. Compress hashes the next
 * three input bytes to a partition and takes the longest match of up to 18 bytes among its eight
 * slots. It then emits either a literal byte or a two-byte copy that names that slot. Decompress
 * rebuilds the same table as it writes output, so each copy resolves to the same earlier position.
 * Because a copy names a slot rather than a distance, both coders must update the table in exactly
 * the same order. CompressBlock checks its arguments, aligns the table inside the caller's work
 * area and dispatches.
 */
#include "engine/pack/lzrw3a.h"

#include <cstring>

namespace {

// Every table entry starts out pointing here, so a copy from an untouched entry yields
// the leading bytes of this string; both coders must agree on it byte for byte.
constexpr uint8_t kStartString[18] = {'1', '2', '3', '4', '5', '6', '7', '8', '9',
                                      '0', '1', '2', '3', '4', '5', '6', '7', '8'};
// The 4-bit length field holds 0 to 15, which is read as a copy of 3 to 18 bytes.
constexpr size_t kMaxItem = 18;
constexpr size_t kTableSize = 4096;
// With at least this much input left (16 items of up to 18 bytes, 288 bytes), Compress runs a
// whole group of 16 items between size checks; with less, it checks after every item.
constexpr size_t kGroupInput = 16 * kMaxItem;
constexpr uint8_t kFlagCompressed = 0;
constexpr uint8_t kFlagCopied = 1;

// Table entries are 32-bit so that 4096 of them fit the 16400-byte work area. An entry
// holds an output position plus 18; 0 is the start of kStartString.
constexpr uint32_t kBias = 18;

// The mix is scrambled by a multiply, nine bits are kept and shifted left by 3, so the result is a
// multiple of 8 from 0 to 4088. A partition start plus a slot below 8 therefore stays inside the
// 4096 entries, at most 4095.
inline uint32_t PartitionBase(const uint8_t* p) {
    uint32_t mixed = (uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ p[2];
    return (((mixed * 40543u) >> 4) & 511u) << 3;
}

uint32_t* TableIn(void* workArea) {
    // The spare bytes of the work area allow aligning it for 32-bit entries.
    auto address = reinterpret_cast<std::uintptr_t>(workArea);
    // This rounds up to a multiple of 4, skipping at most 3 bytes. The 4096 entries of 4 bytes
    // take 16384 bytes, so at most 16387 bytes of the 16400-byte area are used.
    address = (address + 3) & ~std::uintptr_t(3);
    return reinterpret_cast<uint32_t*>(address);
}

void ResetTable(uint32_t* table) { std::memset(table, 0, kTableSize * sizeof(uint32_t)); }

bool Decompress(uint32_t* table, const uint8_t* src, size_t srcLen, uint8_t* dst, size_t cap, size_t& produced) {
    produced = 0;
    // Four flag bytes come before any data, so a shorter block cannot be decoded.
    if (srcLen < 4) {
        return false;
    }
    // A stored block is the four flag bytes followed by the input unchanged.
    if (src[0] == kFlagCopied) {
        size_t n = srcLen - 4;
        if (n > cap) {
            return false;
        }
        std::memcpy(dst, src + 4, n);
        produced = n;
        return true;
    }
    ResetTable(table);
    unsigned cycle = 0;
    // This counts literals written since the last table insertion, up to 2. A position can be
    // hashed only once the two bytes after it have been written.
    unsigned literals = 0;
    size_t p = 4;
    size_t d = 0;
    unsigned control = 0;
    unsigned bitsLeft = 0;
    bool ok = true;

    auto insert = [&](size_t pos) {
        table[PartitionBase(dst + pos) + cycle] = uint32_t(pos + kBias);
        cycle = (cycle + 1) & 7;
    };

    while (p < srcLen) {
        if (bitsLeft == 0) {
            if (srcLen - p < 3) {  // a control word must be followed by an item
                ok = false;
                break;
            }
            // Control bits are read least significant first, one per item, and a set bit marks a
            // copy.
            control = unsigned(src[p]) | (unsigned(src[p + 1]) << 8);
            p += 2;
            bitsLeft = 16;
        }
        bool isCopy = control & 1;
        control >>= 1;
        --bitsLeft;
        if (!isCopy) {
            if (d >= cap) {
                ok = false;
                break;
            }
            dst[d] = src[p++];
            // With two literals pending, the new byte completes the three bytes starting at d - 2,
            // which are hashed now. The count stays at 2, because d - 1 and d are still waiting.
            if (literals == 2) {
                insert(d - 2);
            } else {
                ++literals;
            }
            ++d;
            continue;
        }
        if (srcLen - p < 2) {
            ok = false;
            break;
        }
        unsigned b0 = src[p];
        unsigned b1 = src[p + 1];
        p += 2;
        // The length is the low nibble plus 3, and the high nibble with the second byte forms a
        // 12-bit slot index. For bytes 0x25 0x07, the length is 8 and the index is 0x207, which is
        // slot 7 of the partition starting at 512.
        size_t length = (b0 & 15) + 3;
        unsigned index = ((b0 >> 4) << 8) | b1;
        if (cap - d < length) {
            ok = false;
            break;
        }
        uint32_t from = table[index];
        uint8_t* out = dst + d;
        // An entry below the bias points into kStartString, as it does in Compress; after the
        // reset every entry is 0, the start of that string.
        if (from < kBias) {
            std::memcpy(out, kStartString, length);
        } else {
            const uint8_t* in = dst + (from - kBias);
            size_t distance = size_t(out - in);
            // The fixed 18-byte copy may write past length, but only into room below cap that
            // later items overwrite.
            if (distance >= kMaxItem && cap - d >= kMaxItem) {
                // Far enough back that a fixed-size copy cannot read what it writes.
                std::memcpy(out, in, kMaxItem);
            } else {
                // Copying byte by byte lets an overlapping copy repeat what it has just written:
                // distance 1 with length 5 gives five copies of the preceding byte.
                for (size_t k = 0; k < length; ++k) {
                    out[k] = in[k];
                }
            }
        }
        // The copy has now written the bytes after the pending literals, so their positions can be
        // hashed, in the same order Compress uses.
        if (literals > 0) {
            insert(d - literals);
            if (literals == 2) {
                insert(d - 1);
            }
            literals = 0;
        }
        // The copy's own position goes into the partition its index came from, which is where
        // Compress hashed it, at the next rotating slot.
        table[(index & ~7u) + cycle] = uint32_t(d + kBias);
        cycle = (cycle + 1) & 7;
        d += length;
    }
    // Even on failure, produced reports how many bytes were written.
    produced = d;
    return ok;
}

bool Compress(uint32_t* table, const uint8_t* src, size_t n, uint8_t* dst, size_t cap, size_t& produced) {
    produced = 0;
    // Between size checks, output can run past the input length by one group of 16 copies plus the
    // next control word: 16 * 2 + 2 = 34 bytes.
    if (cap < n + kCompressOverrun) {
        return false;
    }
    std::memset(dst, 0, 4);
    dst[0] = kFlagCompressed;
    // Bytes 4 and 5 hold the first control word, which is written once its 16 items are done or
    // the input ends.
    size_t controlPos = 4;
    size_t o = 6;
    unsigned control = 0;
    unsigned items = 0;
    ResetTable(table);
    unsigned cycle = 0;
    unsigned literals = 0;
    size_t z = 0;

    auto insertAt = [&](size_t pos) {
        table[PartitionBase(src + pos) + cycle] = uint32_t(pos + kBias);
        cycle = (cycle + 1) & 7;
    };

    while (z != n) {
        // When the output already exceeds the input length, a verbatim copy is smaller. For 16
        // bytes with no matches, the check after the eleventh literal finds o at 17 and stores the
        // block as 20 bytes.
        if (o > n) {
            // Compression is not paying off: store the input as it is.
            dst[0] = kFlagCopied;
            std::memset(dst + 1, 0, 3);
            std::memcpy(dst + 4, src, n);
            produced = n + 4;
            return true;
        }
        unsigned unroll = (n - z >= kGroupInput) ? 16 : 1;
        while (unroll-- > 0) {
            size_t bestLength = 0;
            uint32_t base = 0;
            unsigned bestSlot = 0;
            // Matches are searched only with at least 18 bytes left, so comparisons of up to 18
            // bytes stay inside the input; kStartString is 18 bytes long for the same reason.
            if (n - z >= kMaxItem) {
                base = PartitionBase(src + z);
                const uint8_t* here = src + z;
                for (unsigned slot = 0; slot < 8; ++slot) {
                    uint32_t entry = table[base + slot];
                    const uint8_t* there = entry < kBias ? kStartString + entry : src + (entry - kBias);
                    // A slot can beat the current best only if it also matches at offset
                    // bestLength, so this single byte rules out most slots cheaply. On a tie, the
                    // earlier slot is kept.
                    if (there[bestLength] != here[bestLength]) {
                        continue;
                    }
                    size_t length = 0;
                    while (length < kMaxItem && there[length] == here[length]) {
                        ++length;
                    }
                    if (length > bestLength) {
                        bestLength = length;
                        bestSlot = slot;
                        if (bestLength == kMaxItem) {
                            break;
                        }
                    }
                }
            }
            // The length field starts at 3, so shorter matches go out as literals.
            if (bestLength >= 3) {
                unsigned index = base + bestSlot;
                // The top four bits of the slot index sit above length - 3, and the low byte of
                // the index follows.
                dst[o++] = uint8_t(((index >> 8) << 4) | (bestLength - 3));
                dst[o++] = uint8_t(index & 0xFF);
                control |= 1u << items;
                if (literals > 0) {
                    insertAt(z - literals);
                    if (literals == 2) {
                        insertAt(z - 1);
                    }
                    literals = 0;
                }
                // The current position replaces the rotating slot in the partition just searched,
                // mirroring Decompress's update at index & ~7.
                table[base + cycle] = uint32_t(z + kBias);
                cycle = (cycle + 1) & 7;
                z += bestLength;
            } else {
                dst[o++] = src[z];
                if (literals == 2) {
                    insertAt(z - 2);
                } else {
                    ++literals;
                }
                ++z;
            }
            // After 16 items, the control word is written at its reserved place, and the two bytes
            // after the last item are reserved for the next one.
            if (++items == 16) {
                dst[controlPos] = uint8_t(control & 0xFF);
                dst[controlPos + 1] = uint8_t(control >> 8);
                controlPos = o;
                o += 2;
                items = 0;
                control = 0;
            }
            if (z == n) {
                break;
            }
        }
    }
    if (items == 0) {
        o -= 2;  // the reserved control word has no item to describe
    } else {
        dst[controlPos] = uint8_t(control & 0xFF);
        dst[controlPos + 1] = uint8_t(control >> 8);
    }
    produced = o;
    return true;
}

}  // namespace

bool CompressBlock(int action, void* workArea, const uint8_t* source, size_t sourceLength, uint8_t* destination,
                   size_t destinationSize, size_t& producedLength) {
    if (action != kCompressAction && action != kDecompressAction) {
        return false;
    }
    // Positions are kept in 32 bits.
    if (sourceLength > 0xFFFFFF00u || destinationSize > 0xFFFFFF00u) {
        return false;
    }
    uint32_t* table = TableIn(workArea);
    if (action == kCompressAction) {
        return Compress(table, source, sourceLength, destination, destinationSize, producedLength);
    }
    return Decompress(table, source, sourceLength, destination, destinationSize, producedLength);
}

size_t Lzrw3aDecodedLimit(size_t storedSize) { return storedSize * 9; }
