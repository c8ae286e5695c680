// A lit, textured, depth-tested mesh of 20,000 triangles filling about half of an
// 800 x 600 frame, drawn frame for frame by the software device and by Mesa's llvmpipe
// through OSMesa with the same triangles, states and output size, at one thread and at
// the device's default number of threads (the counter `ratio`: device / llvmpipe).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/side_by_side3d.h"
#include "platform/gfx/device.h"
#include "platform/gfxutil/matrix.h"
#include "support/headless/software_device.h"

namespace {

// The device and the llvmpipe context are both made at this size, and DumpPicture writes its PPM
// header from it, so any buffer handed to DumpPicture must hold kW x kH pixels.
constexpr uint32_t kW = 800, kH = 600;
// The grid has (kGrid + 1)^2 = 10,201 vertices, under 65,536, so 16-bit indices reach every one.
constexpr int kGrid = 100;  // quads per side: 2 x 100 x 100 = 20,000 triangles
// Side of the top mip level; MakeTextureLevels halves it down to 1, giving 9 levels (256, 128,
// ..., 1).
constexpr int kTexSize = 256;
constexpr float kFovY = 1.0471976f;  // 60 degrees
// Both projections use these, the device's through MatrixPerspectiveFovLH and the hand-built
// OpenGL matrix, so the two depth ranges agree.
constexpr float kNear = 1.0f, kFar = 100.0f;

// A rippled sheet in camera space (the eye at the origin looking along +z), tilted away
// like a stretch of ground, so depth and perspective both matter.
struct Mesh {
    std::vector<gfx::MeshVertex3D> vertices;
    std::vector<uint16_t> indices;
};

Mesh MakeMesh() {
    Mesh m;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            // s spans x from -3 to 3, and t moves each row 4 units away, rising 0.62 and receding
            // 0.8 per unit. Before the ripple the far edge sits at y = -1.3 + 2.48 = 1.18 and z =
            // 3 + 3.2 = 6.2.
            float s = float(i) / kGrid, t = float(j) / kGrid;
            float x = (s - 0.5f) * 6.0f;
            float along = t * 4.0f;
            float ripple = 0.12f * std::sin(s * 18.0f) * std::cos(t * 14.0f);
            float y = -1.3f + along * 0.62f + ripple;
            float z = 3.0f + along * 0.8f;
            // Normal of the rippled slope, roughly facing the eye.
            float dx = 0.12f * 18.0f / 6.0f * std::cos(s * 18.0f) * std::cos(t * 14.0f);
            // (0, 0.8, -0.62) is perpendicular to the slope direction (0, 0.62, 0.8), since 0.8 *
            // 0.62 - 0.62 * 0.8 = 0. -dx tilts it sideways with the ripple; the ripple's change
            // along t is left out.
            gfx::Vector3 n = gfxutil::Vec3Normalize({-dx, 0.8f, -0.62f});
            // Both texture coordinate pairs get s * 4 and t * 4, so the texture repeats four times
            // each way across the sheet.
            m.vertices.push_back({x, y, z, n.x, n.y, n.z, s * 4, t * 4, s * 4, t * 4});
        }
    // Each of the 100 x 100 quads adds two triangles, or six indices, which makes 60,000 indices
    // in all.
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // a and b are neighbours in row j, and c and d are the same columns in row j + 1. The
            // largest, d for i = j = 99, is 10,200.
            uint16_t a = uint16_t(j * (kGrid + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kGrid + 1),
                     d = uint16_t(c + 1);
            // Clockwise on the screen, as the device's default culling keeps.
            for (uint16_t k : {a, c, b, b, c, d}) m.indices.push_back(k);
        }
    return m;
}

// Builds the mip chain by 2x2 box filtering. Level 0 is a checkerboard of 32-texel squares whose
// second colour has its low five bits varied by x and y, and each later level averages four texels
// of the level above, channel by channel.
std::vector<std::vector<uint32_t>> MakeTextureLevels() {
    std::vector<std::vector<uint32_t>> levels;
    std::vector<uint32_t> top(size_t(kTexSize) * kTexSize);
    for (int y = 0; y < kTexSize; ++y)
        for (int x = 0; x < kTexSize; ++x)
            top[size_t(y) * kTexSize + x] =
                ((x / 32 + y / 32) & 1) ? 0xFFE0C080u : 0xFF406080u ^ uint32_t((x * 7 + y * 3) & 0x1F);
    levels.push_back(top);
    // size runs 128, 64, ..., 1, and the loop stops after 1 because 1 / 2 is 0.
    for (int size = kTexSize / 2; size >= 1; size /= 2) {
        // up stays valid while down is filled, because levels grows only after the inner loops
        // finish.
        const std::vector<uint32_t>& up = levels.back();
        std::vector<uint32_t> down(size_t(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint32_t sum[4] = {};
                for (int k = 0; k < 4; ++k) {
                    // k picks a texel of the 2x2 block: k / 2 chooses the row and k % 2 the
                    // column, in a level whose row stride is size * 2.
                    uint32_t p = up[size_t(2 * y + k / 2) * (size * 2) + 2 * x + k % 2];
                    // Each channel sums to at most 4 * 255 = 1,020, so channels never spill into
                    // each other. The division by 4 truncates: 255 + 255 + 255 + 254 = 1,019 gives
                    // 254.
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
                down[size_t(y) * size + x] = (sum[0] / 4) | (sum[1] / 4) << 8 | (sum[2] / 4) << 16 | (sum[3] / 4) << 24;
            }
        levels.push_back(down);
    }
    return levels;
}

// Writes the frame as a PPM file when the environment variable names one, so the two
// pictures can be compared by eye.
void DumpPicture(const char* variable, const std::vector<uint32_t>& argb) {
    // Nothing is written when the variable is unset or the file cannot be opened, and the
    // benchmark carries on either way.
    const char* path = std::getenv(variable);
    if (!path) return;
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    // This is a binary PPM header. Each pixel follows as three bytes, red, green and blue taken
    // from bits 16-23, 8-15 and 0-7, with alpha dropped.
    std::fprintf(f, "P6 %u %u 255\n", kW, kH);
    for (uint32_t c : argb) {
        const unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

// The device light takes this direction as given, and MesaScene turns it into an OpenGL light
// position.
const gfx::Vector3 kLightDirection{0.3f, -0.8f, 0.6f};  // where the light shines

struct SoftwareScene {
    gfx::Factory* factory = nullptr;
    gfx::Device* device = nullptr;
    gfx::VertexBuffer* vb = nullptr;
    gfx::IndexBuffer* ib = nullptr;
    gfx::Texture* texture = nullptr;
    uint32_t vertexCount = 0, triangleCount = 0;

    // Builds the whole scene once and sets every state Frame relies on, so Frame only clears and
    // draws.
    SoftwareScene() {
        factory = gfx::CreateFactory(gfx::kSdkVersion);
        device = headless::MakeSoftwareDevice(factory, kW, kH);
        Mesh m = MakeMesh();
        vertexCount = uint32_t(m.vertices.size());
        triangleCount = uint32_t(m.indices.size() / 3);
        void* p = nullptr;
        // Both buffers are sized from the mesh, 10,201 vertices and 60,000 two-byte indices, and
        // each is filled by lock, copy and unlock.
        device->CreateVertexBuffer(uint32_t(m.vertices.size() * sizeof(gfx::MeshVertex3D)), 0, gfx::kFvfMeshVertex,
                                   gfx::kPoolManaged, &vb);
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, m.vertices.data(), m.vertices.size() * sizeof(gfx::MeshVertex3D));
        vb->Unlock();
        device->CreateIndexBuffer(uint32_t(m.indices.size() * 2), 0, gfx::kFormatIndex16, gfx::kPoolManaged, &ib);
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, m.indices.data(), m.indices.size() * 2);
        ib->Unlock();
        auto levels = MakeTextureLevels();
        device->CreateTexture(kTexSize, kTexSize, 0, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &texture);
        // Each level is copied a row at a time because lr.pitch may be wider than size * 4 bytes.
        // Level l is 256 >> l texels square, matching levels[l].
        for (uint32_t l = 0; l < texture->GetLevelCount(); ++l) {
            gfx::LockedRect lr;
            texture->LockRect(l, &lr, nullptr, 0);
            int size = kTexSize >> l;
            for (int y = 0; y < size; ++y)
                std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch, levels[l].data() + size_t(y) * size,
                            size_t(size) * 4);
            texture->UnlockRect(l);
        }

        gfx::Matrix id = gfxutil::MatrixIdentity();
        // A left-handed projection matches the mesh's camera space, where +z points away from the
        // eye; world and view stay identity.
        gfx::Matrix proj = gfxutil::MatrixPerspectiveFovLH(kFovY, float(kW) / kH, kNear, kFar);
        device->SetTransform(gfx::kTransformWorld, &id);
        device->SetTransform(gfx::kTransformView, &id);
        device->SetTransform(gfx::kTransformProjection, &proj);
        device->SetRenderState(gfx::kRsZEnable, 1);
        device->SetRenderState(gfx::kRsLighting, 1);
        // 0x30 per channel is 48/255 = 0.188, the value MesaScene passes as its global ambient.
        device->SetRenderState(gfx::kRsAmbient, 0x00303030u);
        // Counter-clockwise faces are culled, which keeps the clockwise triangles MakeMesh emits.
        device->SetRenderState(gfx::kRsCullMode, gfx::kCullCcw);
        gfx::Light light;
        light.type = gfx::kLightDirectional;
        light.diffuse = {1, 1, 1, 1};
        light.direction = kLightDirection;
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
        gfx::Material mat;
        mat.diffuse = {1, 1, 1, 1};
        mat.ambient = {1, 1, 1, 1};
        device->SetMaterial(&mat);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
        device->SetTextureStageState(0, gfx::kTssColorArg1, gfx::kTaTexture);
        device->SetTextureStageState(0, gfx::kTssColorArg2, gfx::kTaDiffuse);
        device->SetSamplerState(0, gfx::kSampMagFilter, gfx::kFilterLinear);
        device->SetSamplerState(0, gfx::kSampMinFilter, gfx::kFilterLinear);
        // Filtering is linear within a level and point between levels; MesaScene's
        // GL_LINEAR_MIPMAP_NEAREST chooses the same.
        device->SetSamplerState(0, gfx::kSampMipFilter, gfx::kFilterPoint);
        device->SetFVF(gfx::kFvfMeshVertex);
        device->SetStreamSource(0, vb, 0, sizeof(gfx::MeshVertex3D));
        device->SetIndices(ib);
    }

    // Each frame clears colour to opaque black and depth to 1.0, then draws all 20,000 triangles
    // in one indexed call.
    void Frame() {
        device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        device->DrawIndexedPrimitive(gfx::kTriangleList, 0, 0, vertexCount, 0, triangleCount);
        device->EndScene();
    }

    // Reads the last frame back, dumps it when asked, and returns the fraction of pixels whose
    // colour bits are not zero. Since the clear leaves 0xFF000000, this counts pixels the mesh
    // covered, though a drawn pixel that came out pure black would not count.
    double Coverage() {
        std::vector<uint32_t> px(size_t(kW) * kH);
        gfx::test::ReadBackBuffer(device, px.data(), kW, kH);
        DumpPicture("KX_BENCH_DUMP_SOFTWARE", px);
        size_t n = 0;
        for (uint32_t c : px) n += (c & 0xFFFFFF) != 0;
        return double(n) / px.size();
    }

    // Resources made by the device are released before the device, and the device before the
    // factory.
    ~SoftwareScene() {
        gfx::SafeRelease(texture);
        gfx::SafeRelease(vb);
        gfx::SafeRelease(ib);
        gfx::SafeRelease(device);
        gfx::SafeRelease(factory);
    }
};

// The same mesh in the llvmpipe peer.
struct MesaScene : benchsupport::PeerScene {
    // Every GL call in this struct assumes this context works. When Ok() is false the constructor
    // stops at once and main's factory lambda discards the scene.
    benchsupport::MesaContext context{kW, kH};
    Mesh mesh;
    // These are flat arrays of 3, 3 and 2 floats per vertex. The GL array pointers set in the
    // constructor point into them, so they must not change or grow afterwards.
    std::vector<float> positions, normals, uvs;
    GLuint texture = 0;

    MesaScene() {
        if (!context.Ok()) return;
        mesh = MakeMesh();
        // The same points seen through a right-handed camera: z turned round.
        for (const auto& v : mesh.vertices) {
            // Negating z maps the left-handed camera space to OpenGL's right-handed one, where the
            // eye looks along -z; the normals get the same flip.
            positions.insert(positions.end(), {v.x, v.y, -v.z});
            normals.insert(normals.end(), {v.nx, v.ny, -v.nz});
            uvs.insert(uvs.end(), {v.u0, v.v0});
        }
        glViewport(0, 0, kW, kH);
        glMatrixMode(GL_PROJECTION);
        float f = 1.0f / std::tan(kFovY / 2), aspect = float(kW) / kH;
        // The matrix is column-major for glLoadMatrixf. With f = 1/tan(30 degrees) ≈ 1.732, the x
        // scale is f/aspect ≈ 1.299. The third column puts -1 in the w row, so w = -z, and depth
        // uses 101/(-99) ≈ -1.020 and 200/(-99) ≈ -2.020.
        const float proj[16] = {f / aspect,
                                0,
                                0,
                                0,
                                0,
                                f,
                                0,
                                0,
                                0,
                                0,
                                (kFar + kNear) / (kNear - kFar),
                                -1,
                                0,
                                0,
                                2 * kFar * kNear / (kNear - kFar),
                                0};
        glLoadMatrixf(proj);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Clockwise on the device's screen (y down) is clockwise in window coordinates
        // (y up) once z is mirrored: the faces kept are the same triangles.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // With w = 0, OpenGL takes this as a direction toward the light. x and y are negated to
        // point back at the light; z is negated twice, once for that and once for the mirrored z,
        // so it keeps its sign.
        const float towardLight[4] = {-kLightDirection.x, -kLightDirection.y, kLightDirection.z, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, towardLight);
        // 0.188 is 0x30/255, the device's ambient render state. Specular is black on the light and
        // the material, so only diffuse and ambient light the mesh.
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1}, ambient[4] = {0.188f, 0.188f, 0.188f, 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glEnable(GL_TEXTURE_2D);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        auto levels = MakeTextureLevels();
        for (size_t l = 0; l < levels.size(); ++l) {
            int size = kTexSize >> l;
            // GL_BGRA with unsigned bytes reads each 0xAARRGGBB word as B, G, R, A in memory on a
            // little-endian host, so the device's texel words go up unchanged.
            glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, levels[l].data());
        }
        // Mipmapped minification needs the full chain down to 1x1, which the loop above uploads.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Stride 0 means tightly packed. These pointers stay valid only while the member vectors
        // keep their storage.
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
        glClearColor(0, 0, 0, 1);
    }

    void Frame() override {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), GL_UNSIGNED_SHORT, mesh.indices.data());
        // glFinish waits until llvmpipe has finished the frame, so the measured time covers the
        // rendering itself.
        glFinish();
    }
};

// Counts pixels the same way as SoftwareScene::Coverage, but for a picture handed back by the
// peer. An empty picture yields 0 instead of dividing by zero.
double Coverage(const std::vector<uint32_t>& px) {
    size_t n = 0;
    for (uint32_t c : px) n += (c & 0xFFFFFF) != 0;
    return px.empty() ? 0.0 : double(n) / double(px.size());
}

// A fresh SoftwareScene is built for each run, and RunSideBySide times its Frame against the peer
// at the given thread count. The counters are filled after timing, from the last frames drawn.
void LitTexturedMesh(benchmark::State& state, int threads, benchsupport::LlvmpipePeer& peer) {
    SoftwareScene scene;
    benchsupport::RunSideBySide(
        state, threads, [&] { scene.Frame(); }, peer);
    state.counters["coverage"] = scene.Coverage();
    state.counters["triangles"] = scene.triangleCount;
    // The llvmpipe frame is fetched once and used for both its coverage and the optional dump.
    std::vector<uint32_t> mesa = peer.LastPicture();
    state.counters["llvmpipe_coverage"] = Coverage(mesa);
    DumpPicture("KX_BENCH_DUMP_LLVMPIPE", mesa);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The first lambda builds a MesaScene and ignores its byte argument; it returns nullptr when
    // the OSMesa context failed. The second lambda returns that scene's context picture.
    auto peers = benchsupport::ForkPeers(
        [](const std::vector<uint8_t>&) -> std::unique_ptr<benchsupport::PeerScene> {
            auto scene = std::make_unique<MesaScene>();
            if (!scene->context.Ok()) return nullptr;
            return scene;
        },
        [](benchsupport::PeerScene& scene) { return static_cast<MesaScene&>(scene).context.Picture(); });
    // Each peer is started with an empty payload before the benchmark is registered and run.
    for (auto& [threads, peer] : peers) peer->Start({});
    benchsupport::RegisterSideBySide("BM_LitTexturedMesh", peers, LitTexturedMesh);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
