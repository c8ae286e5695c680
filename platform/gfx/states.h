#pragma once
// State numbers and values of the software device, numbered as Direct3D 9 numbers them, so
// that the engine's state tables and the device agree on every number.

#include <cstdint>

#include "platform/gfx/formats.h"

namespace gfx {

// Result codes (32-bit, negative on failure).
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kErrFail = static_cast<Result>(0x80004005u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kErrInvalidArg = static_cast<Result>(0x80070057u);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kErrWasStillDrawing = static_cast<Result>(0x8876021Cu);
inline bool Succeeded(Result r) { return r >= 0; }
inline bool Failed(Result r) { return r < 0; }

// Device types and creation behaviour.
constexpr uint32_t kDeviceHardware = 1;
constexpr uint32_t kDeviceReference = 2;
constexpr uint32_t kDeviceSoftware = 3;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kSdkVersion = 31;

// Resource types (for format checks and surface descriptions).
constexpr uint32_t kResourceSurface = 1;
constexpr uint32_t kResourceTexture = 3;

// Memory pools.
constexpr uint32_t kPoolDefault = 0;
constexpr uint32_t kPoolManaged = 1;
constexpr uint32_t kPoolSystemMem = 2;
constexpr uint32_t kPoolScratch = 3;

// Usage bits.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageDynamic = 0x200;

// Lock flags (accepted; the software device has nothing to wait for).
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoSysLock = 0x800;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockDoNotWait = 0x4000;

// Swap effect and presentation intervals.
constexpr uint32_t kSwapDiscard = 1;
constexpr uint32_t kSwapFlip = 2;
constexpr uint32_t kSwapCopy = 3;
constexpr uint32_t kPresentIntervalDefault = 0;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

// Capability bits the engine reads.
constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr uint32_t kPrimMiscCapsClipTlVerts = 0x200;

// Clear flags.
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

// Primitive types.
constexpr uint32_t kPointList = 1;
constexpr uint32_t kLineList = 2;
constexpr uint32_t kLineStrip = 3;
constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint32_t kTriangleFan = 6;

// Vertex format bits; kFvfTLVertex is the pre-transformed coloured textured vertex.
constexpr uint32_t kFvfXyz = 0x002;
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfPositionMask = 0x00E;
constexpr uint32_t kFvfNormal = 0x010;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTexCountMask = 0xF00;
constexpr uint32_t kFvfTexCountShift = 8;
constexpr uint32_t kFvfTex1 = 0x100;
constexpr uint32_t kFvfTex2 = 0x200;
constexpr uint32_t kFvfTLVertex = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;   // 0x144
constexpr uint32_t kFvfMeshVertex = kFvfXyz | kFvfNormal | kFvfTex2;     // 0x212
constexpr uint32_t kFvfColourVertex = kFvfXyz | kFvfDiffuse | kFvfTex2;  // 0x242

// Vertex declaration element types, methods and usages.
constexpr uint8_t kDeclFloat1 = 0;
constexpr uint8_t kDeclFloat2 = 1;
constexpr uint8_t kDeclFloat3 = 2;
constexpr uint8_t kDeclFloat4 = 3;
constexpr uint8_t kDeclColour = 4;  // 32-bit ARGB
constexpr uint8_t kDeclUnused = 17;
constexpr uint8_t kDeclUsagePosition = 0;
constexpr uint8_t kDeclUsageNormal = 3;
constexpr uint8_t kDeclUsageTexCoord = 5;
constexpr uint8_t kDeclUsageColour = 10;

// Index formats.
constexpr Format kFormatIndex16 = 101;
constexpr Format kFormatIndex32 = 102;

// Light types; at most this many enabled lights are applied.
constexpr uint32_t kLightPoint = 1;
constexpr uint32_t kLightSpot = 2;
constexpr uint32_t kLightDirectional = 3;
constexpr uint32_t kMaxActiveLights = 8;

// Material colour sources (render states 145 to 148).
constexpr uint32_t kMcsMaterial = 0;
constexpr uint32_t kMcsColour1 = 1;  // the vertex diffuse colour
constexpr uint32_t kMcsColour2 = 2;  // the vertex specular colour

// Vertex blending (render state 151): tweening blends two streams by the tween factor.
constexpr uint32_t kVertexBlendDisable = 0;
constexpr uint32_t kVertexBlendTweening = 255;

// Texture-coordinate index high bits: generate coordinates instead of reading a set.
constexpr uint32_t kTciPassThru = 0x00000;
constexpr uint32_t kTciCameraSpaceNormal = 0x10000;
constexpr uint32_t kTciCameraSpacePosition = 0x20000;
constexpr uint32_t kTciCameraSpaceReflection = 0x30000;

// Texture transform flags (texture-stage state 24).
constexpr uint32_t kTtffDisable = 0;
constexpr uint32_t kTtffCount1 = 1;
constexpr uint32_t kTtffCount2 = 2;
constexpr uint32_t kTtffCount3 = 3;
constexpr uint32_t kTtffCount4 = 4;
constexpr uint32_t kTtffProjected = 256;

// Render-state numbers (the device keeps 256 slots; numbers not listed are stored too).
constexpr uint32_t kRsZEnable = 7;
constexpr uint32_t kRsFillMode = 8;
constexpr uint32_t kRsShadeMode = 9;
constexpr uint32_t kRsZWriteEnable = 14;
constexpr uint32_t kRsAlphaTestEnable = 15;
constexpr uint32_t kRsLastPixel = 16;
constexpr uint32_t kRsSrcBlend = 19;
constexpr uint32_t kRsDestBlend = 20;
constexpr uint32_t kRsCullMode = 22;
constexpr uint32_t kRsZFunc = 23;
constexpr uint32_t kRsAlphaRef = 24;
constexpr uint32_t kRsAlphaFunc = 25;
constexpr uint32_t kRsDitherEnable = 26;
constexpr uint32_t kRsAlphaBlendEnable = 27;
constexpr uint32_t kRsFogEnable = 28;
constexpr uint32_t kRsSpecularEnable = 29;
constexpr uint32_t kRsStencilEnable = 52;
constexpr uint32_t kRsFogEnd = 37;
constexpr uint32_t kRsFogDensity = 38;
constexpr uint32_t kRsStencilFail = 53;
constexpr uint32_t kRsStencilZFail = 54;
constexpr uint32_t kRsStencilPass = 55;
constexpr uint32_t kRsStencilFunc = 56;
constexpr uint32_t kRsStencilMask = 58;
constexpr uint32_t kRsStencilWriteMask = 59;
constexpr uint32_t kRsTextureFactor = 60;
constexpr uint32_t kRsClipping = 136;
constexpr uint32_t kRsLighting = 137;
constexpr uint32_t kRsAmbient = 139;
constexpr uint32_t kRsColorVertex = 141;
constexpr uint32_t kRsLocalViewer = 142;
constexpr uint32_t kRsNormalizeNormals = 143;
constexpr uint32_t kRsDiffuseMaterialSource = 145;
constexpr uint32_t kRsSpecularMaterialSource = 146;
constexpr uint32_t kRsAmbientMaterialSource = 147;
constexpr uint32_t kRsEmissiveMaterialSource = 148;
constexpr uint32_t kRsVertexBlend = 151;
constexpr uint32_t kRsMultisampleAntialias = 161;
constexpr uint32_t kRsMultisampleMask = 162;
constexpr uint32_t kRsColorWriteEnable = 168;
constexpr uint32_t kRsTweenFactor = 170;
constexpr uint32_t kRsBlendOp = 171;
constexpr uint32_t kRsPositionDegree = 172;
constexpr uint32_t kRsNormalDegree = 173;
constexpr uint32_t kRsMinTessellationLevel = 178;
constexpr uint32_t kRsMaxTessellationLevel = 179;
constexpr uint32_t kRsAdaptiveTessW = 182;
constexpr uint32_t kRsCcwStencilFail = 186;
constexpr uint32_t kRsCcwStencilZFail = 187;
constexpr uint32_t kRsCcwStencilPass = 188;
constexpr uint32_t kRsCcwStencilFunc = 189;
constexpr uint32_t kRsColorWriteEnable1 = 190;
constexpr uint32_t kRsColorWriteEnable2 = 191;
constexpr uint32_t kRsColorWriteEnable3 = 192;
constexpr uint32_t kRsBlendFactor = 193;
constexpr uint32_t kRsSeparateAlphaBlendEnable = 206;
constexpr uint32_t kRsSrcBlendAlpha = 207;
constexpr uint32_t kRsDestBlendAlpha = 208;
constexpr uint32_t kRsBlendOpAlpha = 209;
constexpr uint32_t kRenderStateCount = 256;

// The render states a new or reset device starts with (every other state starts at 0),
// shared with the engine's state cache so both agree on what "unchanged" means. Depth
// testing is the exception: the device turns it on only when it has a depth buffer.
struct RenderStateValue {
    uint32_t state, value;
};
inline constexpr RenderStateValue kDefaultRenderStates[] = {
    {kRsZEnable, 1},
    {kRsFillMode, 3},   // solid
    {kRsShadeMode, 2},  // Gouraud
    {kRsZWriteEnable, 1},
    {kRsLastPixel, 1},
    {kRsSrcBlend, 2},   // one
    {kRsDestBlend, 1},  // zero
    {kRsCullMode, 3},   // counter-clockwise
    {kRsZFunc, 4},      // less or equal
    {kRsAlphaFunc, 8},  // always
    {kRsFogEnd, 1},
    {kRsFogDensity, 1},
    {kRsStencilFail, 1},  // keep
    {kRsStencilZFail, 1},
    {kRsStencilPass, 1},
    {kRsStencilFunc, 8},
    {kRsStencilMask, ~0u},
    {kRsStencilWriteMask, ~0u},
    {kRsTextureFactor, ~0u},
    {kRsClipping, 1},
    {kRsLighting, 1},
    {kRsColorVertex, 1},
    {kRsLocalViewer, 1},
    {kRsDiffuseMaterialSource, 1},   // vertex colour
    {kRsSpecularMaterialSource, 2},  // vertex specular
    {kRsMultisampleAntialias, 1},
    {kRsMultisampleMask, ~0u},
    {kRsColorWriteEnable, 15},
    {kRsBlendOp, 1},  // add
    {kRsPositionDegree, 3},
    {kRsNormalDegree, 1},
    {kRsMinTessellationLevel, 1},
    {kRsMaxTessellationLevel, 1},
    {kRsAdaptiveTessW, 1},
    {kRsCcwStencilFail, 1},
    {kRsCcwStencilZFail, 1},
    {kRsCcwStencilPass, 1},
    {kRsCcwStencilFunc, 8},
    {kRsColorWriteEnable1, 15},
    {kRsColorWriteEnable2, 15},
    {kRsColorWriteEnable3, 15},
    {kRsBlendFactor, ~0u},
    {kRsSrcBlendAlpha, 2},
    {kRsDestBlendAlpha, 1},
    {kRsBlendOpAlpha, 1},
};

// Fill, shade and cull values.
constexpr uint32_t kFillPoint = 1;
constexpr uint32_t kFillWireframe = 2;
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kShadeFlat = 1;
constexpr uint32_t kShadeGouraud = 2;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCullCcw = 3;

// Comparison functions (z func, alpha func).
constexpr uint32_t kCmpNever = 1;
constexpr uint32_t kCmpLess = 2;
constexpr uint32_t kCmpEqual = 3;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kCmpGreater = 5;
constexpr uint32_t kCmpNotEqual = 6;
constexpr uint32_t kCmpGreaterEqual = 7;
constexpr uint32_t kCmpAlways = 8;

// Blend factors.
constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcColor = 3;
constexpr uint32_t kBlendInvSrcColor = 4;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendDestAlpha = 7;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kBlendDestColor = 9;
constexpr uint32_t kBlendInvDestColor = 10;
constexpr uint32_t kBlendSrcAlphaSat = 11;
constexpr uint32_t kBlendBothSrcAlpha = 12;     // source alpha / inverse source alpha, both at once
constexpr uint32_t kBlendBothInvSrcAlpha = 13;  // inverse source alpha / source alpha
constexpr uint32_t kBlendFactor = 14;           // texture factor (render state 60)
constexpr uint32_t kBlendInvFactor = 15;

// Blend operations.
constexpr uint32_t kBlendOpAdd = 1;
constexpr uint32_t kBlendOpSubtract = 2;
constexpr uint32_t kBlendOpRevSubtract = 3;
constexpr uint32_t kBlendOpMin = 4;
constexpr uint32_t kBlendOpMax = 5;

// Texture-stage state numbers (the device keeps 8 stages of 33 slots).
constexpr uint32_t kTssColorOp = 1;
constexpr uint32_t kTssColorArg1 = 2;
constexpr uint32_t kTssColorArg2 = 3;
constexpr uint32_t kTssAlphaOp = 4;
constexpr uint32_t kTssAlphaArg1 = 5;
constexpr uint32_t kTssAlphaArg2 = 6;
constexpr uint32_t kTssBumpEnvMat00 = 7;
constexpr uint32_t kTssBumpEnvMat01 = 8;
constexpr uint32_t kTssBumpEnvMat10 = 9;
constexpr uint32_t kTssBumpEnvMat11 = 10;
constexpr uint32_t kTssTexCoordIndex = 11;
constexpr uint32_t kTssBumpEnvLScale = 22;
constexpr uint32_t kTssBumpEnvLOffset = 23;
constexpr uint32_t kTssTextureTransformFlags = 24;
constexpr uint32_t kTssColorArg0 = 26;
constexpr uint32_t kTssAlphaArg0 = 27;
constexpr uint32_t kTssResultArg = 28;
constexpr uint32_t kTssConstant = 32;
constexpr uint32_t kTextureStageCount = 8;
constexpr uint32_t kTextureStageStateCount = 33;

// Texture operations.
constexpr uint32_t kTopDisable = 1;
constexpr uint32_t kTopSelectArg1 = 2;
constexpr uint32_t kTopSelectArg2 = 3;
constexpr uint32_t kTopModulate = 4;
constexpr uint32_t kTopModulate2x = 5;
constexpr uint32_t kTopModulate4x = 6;
constexpr uint32_t kTopAdd = 7;
constexpr uint32_t kTopAddSigned = 8;
constexpr uint32_t kTopAddSigned2x = 9;
constexpr uint32_t kTopSubtract = 10;
constexpr uint32_t kTopAddSmooth = 11;
constexpr uint32_t kTopBlendDiffuseAlpha = 12;
constexpr uint32_t kTopBlendTextureAlpha = 13;

// Texture-stage arguments and their modifier bits.
constexpr uint32_t kTaDiffuse = 0;
constexpr uint32_t kTaCurrent = 1;
constexpr uint32_t kTaTexture = 2;
constexpr uint32_t kTaTFactor = 3;
constexpr uint32_t kTaSpecular = 4;
constexpr uint32_t kTaTemp = 5;
constexpr uint32_t kTaConstant = 6;
constexpr uint32_t kTaSelectMask = 0x0F;
constexpr uint32_t kTaComplement = 0x10;
constexpr uint32_t kTaAlphaReplicate = 0x20;

// Sampler-state numbers (the device keeps 16 samplers of 14 slots).
constexpr uint32_t kSampAddressU = 1;
constexpr uint32_t kSampAddressV = 2;
constexpr uint32_t kSampAddressW = 3;
constexpr uint32_t kSampBorderColor = 4;
constexpr uint32_t kSampMagFilter = 5;
constexpr uint32_t kSampMinFilter = 6;
constexpr uint32_t kSampMipFilter = 7;
constexpr uint32_t kSampMipMapLodBias = 8;
constexpr uint32_t kSampMaxMipLevel = 9;
constexpr uint32_t kSampMaxAnisotropy = 10;
constexpr uint32_t kSampSrgbTexture = 11;
constexpr uint32_t kSampElementIndex = 12;
constexpr uint32_t kSampDMapOffset = 13;
constexpr uint32_t kSamplerCount = 16;
constexpr uint32_t kSamplerStateCount = 14;

// Texture filters and addressing modes.
constexpr uint32_t kFilterNone = 0;
constexpr uint32_t kFilterPoint = 1;
constexpr uint32_t kFilterLinear = 2;
constexpr uint32_t kFilterAnisotropic = 3;
constexpr uint32_t kAddressWrap = 1;
constexpr uint32_t kAddressMirror = 2;
constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kAddressBorder = 4;
constexpr uint32_t kAddressMirrorOnce = 5;

// Transform ids.
constexpr uint32_t kTransformWorld1 = 257;  // world matrices 256 .. 511 are kept
constexpr uint32_t kTransformView = 2;
constexpr uint32_t kTransformProjection = 3;
constexpr uint32_t kTransformTexture0 = 16;  // + stage
constexpr uint32_t kTransformWorld = 256;

}  // namespace gfx
