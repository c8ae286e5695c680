#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builds "VPAK" packs. Fields the reader does not interpret are written as zeros.

// Lets EncodePackEntry choose: plain unless a method makes the entry smaller, then the
// smaller of LZRW3-A and gzip (LZRW3-A alone in "1.03").
constexpr int kPackMethodAuto = -1;

struct PackSourceFile {
    std::string name;
    std::vector<uint8_t> bytes;
    int method = kPackMethodAuto;  // kPackMethodPlain, kPackMethodLzrw3a, kPackMethodGzip or auto
};

// A "2.10" directory: its own files, then its subdirectories, both in the order given.
struct PackSourceDirectory {
    std::string name;
    std::vector<PackSourceFile> files;
    std::vector<PackSourceDirectory> directories;
};

// The stored bytes of one entry and the method they are stored with.
bool EncodePackEntry(const std::vector<uint8_t>& bytes, int method, int version, std::vector<uint8_t>& stored,
                     int& chosenMethod, std::string& error);

// Whole packs in memory. False with a one-line reason in error.
bool BuildPack103(const std::vector<PackSourceFile>& files, std::vector<uint8_t>& pack, std::string& error);
bool BuildPack210(const PackSourceDirectory& root, std::vector<uint8_t>& pack, std::string& error);

// Writes bytes to path through path + ".part", so that a failed write leaves
// any earlier file at path untouched.
bool WritePackFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
