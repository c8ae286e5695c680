// Makes the 3D demo's assets from code: a height map and a light map, the terrain's
// colour and detail textures, a sky, a see-through glass texture, a glow sprite and a
// small lathe-turned tower as a text .x file with two materials.
//
//   kestrix-3d-assets OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfxutil/image_codecs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Value noise repeating every `period` lattice cells in both directions.
double Lattice(int64_t x, int64_t y, int64_t period, uint64_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint64_t h =
        seed * 0x9E3779B97F4A7C15ull ^ uint64_t(x) * 0xC2B2AE3D27D4EB4Full ^ uint64_t(y) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double Smooth(double t) { return t * t * (3 - 2 * t); }

double ValueNoise(double x, double y, int64_t period, uint64_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int64_t ix = int64_t(fx), iy = int64_t(fy);
    double tx = Smooth(x - fx), ty = Smooth(y - fy);
    double a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    double c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Fractal noise over u, v in 0..1 that tiles: each octave has a whole number of cells.
double Fbm(double u, double v, int cells, int octaves, uint64_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(u * cells, v * cells, cells, seed + uint64_t(o) * 7919);
        norm += amp;
        amp *= 0.5;
        cells *= 2;
    }
    return sum / norm;
}

uint32_t Rgb(double r, double g, double b, double a = 1) {
    auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

double Mix(double a, double b, double t) { return a + (b - a) * std::clamp(t, 0.0, 1.0); }

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (gfxutil::WriteWholeFile(path, bytes)) return true;
    std::fprintf(stderr, "kestrix-3d-assets: cannot write %s\n", path.c_str());
    return false;
}

bool SaveBmp(const std::string& path, const gfxutil::Picture& pic) {
    std::vector<uint8_t> bytes;
    return gfxutil::EncodeBmp(pic, false, bytes) && Save(path, bytes);
}

bool SavePng(const std::string& path, const gfxutil::Picture& pic) {
    std::vector<uint8_t> bytes;
    return gfxutil::EncodePng(pic, true, bytes) && Save(path, bytes);
}

// A picture of the given size with each pixel's colour from colour(x, y), row by row.
template <typename Colour>
gfxutil::Picture Paint(int width, int height, Colour colour) {
    gfxutil::Picture pic;
    pic.Allocate(uint32_t(width), uint32_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pic.Row(uint32_t(y))[x] = colour(x, y);
    return pic;
}

// Heights 0..1 at 512 x 512 (row 0 is the picture's top), tiling: rolling hills with a
// ridge of mountains and a few flat valleys.
std::vector<double> Heights() {
    std::vector<double> h(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            double u = x / 512.0, v = y / 512.0;
            double base = Fbm(u, v, 4, 5, 11);
            double ridge = 1 - std::fabs(2 * Fbm(u, v, 3, 4, 23) - 1);
            double value = 0.55 * base + 0.45 * ridge * ridge;
            h[size_t(y) * 512 + x] = std::clamp((value - 0.25) * 1.6, 0.0, 1.0);
        }
    return h;
}

gfxutil::Picture HeightMap(const std::vector<double>& h) {
    gfxutil::Picture pic;
    pic.Allocate(512, 512);
    for (int i = 0; i < 512 * 512; ++i) {
        double g = h[size_t(i)];
        pic.pixels[size_t(i)] = Rgb(g, g, g);
    }
    return pic;
}

// Soft cloud shadows, repeating every 256 samples as the light map does.
gfxutil::Picture LightMap() {
    return Paint(256, 256, [&](int x, int y) {
        double c = Fbm(x / 256.0, y / 256.0, 3, 4, 37);
        double g = Mix(1.0, 0.55, (c - 0.45) * 3);
        return Rgb(g, g, g);
    });
}

// Sand by the water line, grass, rock on the slopes, snow on the tops.
gfxutil::Picture ColourMap(const std::vector<double>& h) {
    return Paint(512, 512, [&](int x, int y) {
        double e = h[size_t(y) * 512 + x];
        double dx = h[size_t(y) * 512 + ((x + 1) & 511)] - h[size_t(y) * 512 + ((x + 511) & 511)];
        double dy = h[size_t((y + 1) & 511) * 512 + x] - h[size_t((y + 511) & 511) * 512 + x];
        double slope = std::sqrt(dx * dx + dy * dy) * 40;
        double n = Fbm(x / 512.0, y / 512.0, 32, 3, 51) - 0.5;
        double r = 0.80, g = 0.74, b = 0.52;  // sand
        if (e > 0.12) {
            r = Mix(0.80, 0.25, (e - 0.12) * 12);
            g = Mix(0.74, 0.52, (e - 0.12) * 12);
            b = Mix(0.52, 0.18, (e - 0.12) * 12);
        }
        if (e > 0.62) {
            r = Mix(r, 0.45, (e - 0.62) * 6);
            g = Mix(g, 0.40, (e - 0.62) * 6);
            b = Mix(b, 0.36, (e - 0.62) * 6);
        }
        if (slope > 1.2) {
            double t = (slope - 1.2) * 2;
            r = Mix(r, 0.42, t);
            g = Mix(g, 0.38, t);
            b = Mix(b, 0.34, t);
        }
        if (e > 0.78) {
            double t = (e - 0.78) * 8;
            r = Mix(r, 0.95, t);
            g = Mix(g, 0.95, t);
            b = Mix(b, 0.98, t);
        }
        return Rgb(r + n * 0.15, g + n * 0.15, b + n * 0.1);
    });
}

// Fine grain around white, so modulating by it keeps the colours and adds texture.
gfxutil::Picture DetailMap() {
    return Paint(128, 128, [&](int x, int y) {
        double g = 0.78 + 0.22 * Fbm(x / 128.0, y / 128.0, 8, 4, 71);
        return Rgb(g, g, g);
    });
}

// Deep blue above, pale at the horizon, with clouds; v runs from the top pole down.
gfxutil::Picture Sky() {
    return Paint(256, 128, [&](int x, int y) {
        double v = y / 127.0;
        double t = std::clamp(v * 2, 0.0, 1.0);
        double r = Mix(0.16, 0.70, t), g = Mix(0.30, 0.82, t), b = Mix(0.72, 0.95, t);
        double c = Fbm(x / 256.0, y / 128.0, 6, 4, 91);
        double cloud = std::clamp((c - 0.52) * 4, 0.0, 1.0) * (v < 0.5 ? 1.0 : 0.0);
        return Rgb(Mix(r, 1, cloud), Mix(g, 1, cloud), Mix(b, 1, cloud));
    });
}

// Blue-green glass, half transparent, with a lighter frame.
gfxutil::Picture Glass() {
    return Paint(64, 64, [&](int x, int y) {
        bool frame = x < 4 || y < 4 || x > 59 || y > 59;
        return frame ? Rgb(0.85, 0.95, 1.0, 0.9) : Rgb(0.35, 0.75, 0.85, 0.45);
    });
}

// A round glow fading to transparent at the rim.
gfxutil::Picture Glow() {
    return Paint(64, 64, [&](int x, int y) {
        double dx = (x - 31.5) / 31.5, dy = (y - 31.5) / 31.5;
        double d = std::sqrt(dx * dx + dy * dy);
        double a = std::clamp(1 - d, 0.0, 1.0);
        return Rgb(1.0, Mix(0.6, 1.0, a), Mix(0.2, 0.9, a * a), a * a);
    });
}

// Brick courses for the tower's walls.
gfxutil::Picture Bricks() {
    return Paint(64, 64, [&](int x, int y) {
        int row = y / 8;
        int xs = (x + (row & 1) * 8) % 16;
        bool mortar = y % 8 == 0 || xs == 0;
        double n = Lattice(x, y, 64, 5) * 0.12;
        return mortar ? Rgb(0.78, 0.76, 0.70) : Rgb(0.62 + n, 0.30 + n, 0.22 + n);
    });
}

// A tower turned on a lathe: a brick wall (textured) and a pointed roof (plain red).
// Radii and heights of the wall profile; the roof closes it to a point.
std::string TowerX() {
    const int kSides = 16;
    struct Ring {
        double radius, y;
    };
    const Ring wall[] = {{1.0, 0.0}, {0.9, 2.0}, {0.9, 3.6}, {1.15, 3.8}, {1.15, 4.2}};
    const int wallRings = int(sizeof wall / sizeof wall[0]);
    std::string text = "xof 0303txt 0032\n\n";
    std::vector<double> vx, vy, vz, nx, ny, nz, tu, tv;
    std::vector<int> faces;     // three per triangle
    std::vector<int> material;  // per triangle
    auto vertex = [&](double x, double y, double z, double ax, double ay, double az, double u, double v) {
        double len = std::sqrt(ax * ax + ay * ay + az * az);
        vx.push_back(x);
        vy.push_back(y);
        vz.push_back(z);
        nx.push_back(ax / len);
        ny.push_back(ay / len);
        nz.push_back(az / len);
        tu.push_back(u);
        tv.push_back(v);
        return int(vx.size()) - 1;
    };
    // Wall: each band between two rings is a strip of quads, normals outward.
    for (int r = 0; r + 1 < wallRings; ++r) {
        int first = int(vx.size());
        for (int ring = r; ring <= r + 1; ++ring)
            for (int s = 0; s <= kSides; ++s) {
                double a = 2 * kPi * s / kSides;
                double dr = wall[r].radius - wall[r + 1].radius, dy = wall[r + 1].y - wall[r].y;
                vertex(wall[ring].radius * std::sin(a), wall[ring].y, wall[ring].radius * std::cos(a), std::sin(a) * dy,
                       dr, std::cos(a) * dy, double(s) / kSides * 4, (4.2 - wall[ring].y) / 1.05);
            }
        for (int s = 0; s < kSides; ++s) {
            int b0 = first + s, b1 = first + s + 1, t0 = b0 + kSides + 1, t1 = b1 + kSides + 1;
            // Clockwise seen from outside (left-handed, y up).
            faces.insert(faces.end(), {b0, t0, b1, b1, t0, t1});
            material.insert(material.end(), {0, 0});
        }
    }
    // Roof: a cone from the top ring to a point.
    const double roofY = 4.2, tipY = 6.0, roofR = 1.3;
    int tipBase = int(vx.size());
    for (int s = 0; s <= kSides; ++s) {
        double a = 2 * kPi * (s + 0.5) / kSides;
        vertex(0, tipY, 0, std::sin(a) * 1.8, roofR, std::cos(a) * 1.8, 0.5, 0);
    }
    int rimBase = int(vx.size());
    for (int s = 0; s <= kSides; ++s) {
        double a = 2 * kPi * s / kSides;
        vertex(roofR * std::sin(a), roofY, roofR * std::cos(a), std::sin(a) * 1.8, roofR, std::cos(a) * 1.8, 0, 1);
    }
    for (int s = 0; s < kSides; ++s) {
        faces.insert(faces.end(), {rimBase + s, tipBase + s, rimBase + s + 1});
        material.push_back(1);
    }
    // Roof underside, so the cone is closed seen from below.
    int under = vertex(0, roofY, 0, 0, -1, 0, 0, 0);
    int underRim = int(vx.size());
    for (int s = 0; s <= kSides; ++s) {
        double a = 2 * kPi * s / kSides;
        vertex(roofR * std::sin(a), roofY, roofR * std::cos(a), 0, -1, 0, 0, 0);
    }
    for (int s = 0; s < kSides; ++s) {
        faces.insert(faces.end(), {under, underRim + s, underRim + s + 1});
        material.push_back(1);
    }

    char line[256];
    text += "Mesh Tower {\n";
    std::snprintf(line, sizeof line, "  %zu;\n", vx.size());
    text += line;
    for (size_t i = 0; i < vx.size(); ++i) {
        std::snprintf(line, sizeof line, "  %.5f;%.5f;%.5f;%s\n", vx[i], vy[i], vz[i], i + 1 < vx.size() ? "," : ";");
        text += line;
    }
    size_t triangles = material.size();
    std::snprintf(line, sizeof line, "  %zu;\n", triangles);
    text += line;
    for (size_t t = 0; t < triangles; ++t) {
        std::snprintf(line, sizeof line, "  3;%d,%d,%d;%s\n", faces[t * 3], faces[t * 3 + 1], faces[t * 3 + 2],
                      t + 1 < triangles ? "," : ";");
        text += line;
    }
    text += "  MeshNormals {\n";
    std::snprintf(line, sizeof line, "    %zu;\n", nx.size());
    text += line;
    for (size_t i = 0; i < nx.size(); ++i) {
        std::snprintf(line, sizeof line, "    %.5f;%.5f;%.5f;%s\n", nx[i], ny[i], nz[i], i + 1 < nx.size() ? "," : ";");
        text += line;
    }
    std::snprintf(line, sizeof line, "    %zu;\n", triangles);
    text += line;
    for (size_t t = 0; t < triangles; ++t) {
        std::snprintf(line, sizeof line, "    3;%d,%d,%d;%s\n", faces[t * 3], faces[t * 3 + 1], faces[t * 3 + 2],
                      t + 1 < triangles ? "," : ";");
        text += line;
    }
    text += "  }\n  MeshMaterialList {\n    2;\n";
    std::snprintf(line, sizeof line, "    %zu;\n", triangles);
    text += line;
    for (size_t t = 0; t < triangles; ++t) {
        std::snprintf(line, sizeof line, "    %d%s\n", material[t], t + 1 < triangles ? "," : ";");
        text += line;
    }
    text +=
        "    Material Wall {\n      1.000000;1.000000;1.000000;1.000000;;\n      4.000000;\n"
        "      0.200000;0.200000;0.200000;;\n      0.000000;0.000000;0.000000;;\n"
        "      TextureFilename { \"bricks.bmp\"; }\n    }\n"
        "    Material Roof {\n      0.700000;0.120000;0.100000;1.000000;;\n      16.000000;\n"
        "      0.600000;0.600000;0.600000;;\n      0.050000;0.000000;0.000000;;\n    }\n  }\n";
    text += "  MeshTextureCoords {\n";
    std::snprintf(line, sizeof line, "    %zu;\n", tu.size());
    text += line;
    for (size_t i = 0; i < tu.size(); ++i) {
        std::snprintf(line, sizeof line, "    %.5f;%.5f;%s\n", tu[i], tv[i], i + 1 < tu.size() ? "," : ";");
        text += line;
    }
    text += "  }\n}\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrix-3d-assets OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    std::vector<double> heights = Heights();
    bool ok = SaveBmp(dir + "heights.bmp", HeightMap(heights)) && SaveBmp(dir + "light.bmp", LightMap()) &&
              SaveBmp(dir + "colour.bmp", ColourMap(heights)) && SaveBmp(dir + "detail.bmp", DetailMap()) &&
              SaveBmp(dir + "sky.bmp", Sky()) && SaveBmp(dir + "bricks.bmp", Bricks()) &&
              SavePng(dir + "glass.png", Glass()) && SavePng(dir + "glow.png", Glow());
    std::string tower = TowerX();
    ok = ok && Save(dir + "tower.x", std::vector<uint8_t>(tower.begin(), tower.end()));
    return ok ? 0 : 1;
}
