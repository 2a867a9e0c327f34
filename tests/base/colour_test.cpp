/*
 * Tests the colour module in three parts. First, FormattersFactory offers a formatter only for
 * 16-bit gray-with-alpha input, and that formatter copies gray into three values and skips alpha.
 * Second, the colour context is made once, serves a real transform, and is released together with
 * its profile slots and transform. Third, OruImage pixel memory is freed and zeroed.
 */
#include "base/colour.h"

#include <gtest/gtest.h>
#include <lcms2_plugin.h>

#include <cstring>

namespace {

TEST(ColourFormatter, FactoryOffersOnlyGrayAlpha16Input) {
    struct Case {
        cmsUInt32Number type;
        cmsFormatterDirection direction;
        cmsUInt32Number flags;
        bool offered;
    };
    // Changing direction, adding the float flag, dropping alpha, narrowing to 8 bits or switching
    // to RGBA each removes the offer.
    const Case cases[] = {
        {TYPE_GRAYA_16, cmsFormatterInput, 0, true},
        {TYPE_GRAYA_16, cmsFormatterOutput, 0, false},
        {TYPE_GRAYA_16, cmsFormatterInput, CMS_PACK_FLAGS_FLOAT, false},
        {TYPE_GRAY_16, cmsFormatterInput, 0, false},
        {TYPE_GRAYA_8, cmsFormatterInput, 0, false},
        {TYPE_RGBA_16, cmsFormatterInput, 0, false},
    };
    EXPECT_EQ(TYPE_GRAYA_16, 0x3008Au);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(FormattersFactory(c.type, c.direction, c.flags).Fmt16 != nullptr, c.offered);
    }
}

TEST(ColourFormatter, GrayAlphaPixelFillsThreeValuesAndSkipsAlpha) {
    cmsFormatter f = FormattersFactory(TYPE_GRAYA_16, cmsFormatterInput, 0);
    ASSERT_NE(f.Fmt16, nullptr);
    // The third word lies beyond the pixel; the formatter consumes only gray and alpha, 4 bytes,
    // and leaves the 0xAAAA sentinel in values[3].
    cmsUInt16Number pixel[3] = {0x1234, 0xFFFF, 0x5555};
    cmsUInt16Number values[cmsMAXCHANNELS];
    for (auto& v : values) v = 0xAAAA;
    cmsUInt8Number* buffer = reinterpret_cast<cmsUInt8Number*>(pixel);
    cmsUInt8Number* next = f.Fmt16(nullptr, values, buffer, 0);
    EXPECT_EQ(next, buffer + 4);
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(values[1], 0x1234);
    EXPECT_EQ(values[2], 0x1234);
    EXPECT_EQ(values[3], 0xAAAA);
}

// Calling Ensure twice keeps the first context.
TEST(ColourContext, MadeOnceAndReleasedWithItsSlots) {
    ReleaseColourManagement();  // a null context is accepted
    EXPECT_EQ(GetColourContext(), nullptr);
    EnsureColourContext();
    cmsContext ctx = GetColourContext();
    ASSERT_NE(ctx, nullptr);
    EnsureColourContext();
    EXPECT_EQ(GetColourContext(), ctx);

    // A real conversion through the context: gray with alpha in, plain gray out.
    cmsHPROFILE in = cmsCreateGrayProfileTHR(ctx, cmsD50_xyY(), nullptr);
    cmsToneCurve* gamma = cmsBuildGamma(ctx, 1.0);
    cmsHPROFILE gray = cmsCreateGrayProfileTHR(ctx, cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    ASSERT_NE(gray, nullptr);
    // If the first profile failed, a gamma-1.0 profile takes its place.
    if (!in) in = cmsCreateGrayProfileTHR(ctx, cmsD50_xyY(), cmsBuildGamma(ctx, 1.0));
    GetColourProfileSlot(0)->Set(gray);
    cmsHTRANSFORM t = cmsCreateTransformTHR(ctx, gray, TYPE_GRAYA_16, gray, TYPE_GRAY_16,
                                            INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    SetColourTransform(t);
    // Two gray-and-alpha pixels convert to the grays 0x1234 and 0x8000; their alphas are dropped,
    // and a gray-to-gray transform keeps each value within 2.
    cmsUInt16Number pixels[4] = {0x1234, 0xFFFF, 0x8000, 0x0000};
    cmsUInt16Number out[2] = {};
    cmsDoTransform(t, pixels, out, 2);
    EXPECT_NEAR(out[0], 0x1234, 2);
    EXPECT_NEAR(out[1], 0x8000, 2);
    if (in) GetColourProfileSlot(2)->Set(in);

    // Indexes outside the slot range give nullptr.
    EXPECT_EQ(GetColourProfileSlot(3), nullptr);
    EXPECT_EQ(GetColourProfileSlot(-1), nullptr);
    // Release clears the context, the transform and each slot's profile.
    ReleaseColourManagement();
    EXPECT_EQ(GetColourContext(), nullptr);
    EXPECT_EQ(GetColourTransform(), nullptr);
    for (int i = 0; i < kColourProfileSlots; ++i)
        EXPECT_EQ(GetColourProfileSlot(i)->Get(), nullptr);
}

// After ReleasePixels, the pointer is null and the byte count is 0, and a second call changes
// nothing.
TEST(OruImageRelease, FreesAndZeroesThePixels) {
    OruImage image;
    ASSERT_TRUE(image.AllocatePixels(64));
    EXPECT_NE(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetPixelBytes(), 64u);
    image.ReleasePixels();
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetPixelBytes(), 0u);
    image.ReleasePixels();  // twice is harmless
    OruImage* owned = new OruImage;
    ASSERT_TRUE(owned->AllocatePixels(16));
    delete owned;  // under the sanitizers, a leak here would show
}

}  // namespace
