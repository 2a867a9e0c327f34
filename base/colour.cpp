/*
 * Keeps the program's one Little CMS context, one colour transform and three profile slots as
 * file-scope state, plus the image pixel buffer. The context is made once with a formatter
 * plug-in, and each setter deletes or closes the handle it replaces. A static object's destructor
 * calls ReleaseColourManagement at exit.
 */
#include "base/colour.h"

#include <lcms2_plugin.h>

#include <cstdlib>
#include <cstring>

namespace {

cmsContext context = nullptr;
cmsHTRANSFORM transform = nullptr;
ColourProfileSlot profiles[kColourProfileSlots];

cmsUInt8Number* UnrollGrayAlpha16(struct _cmstransform_struct*, cmsUInt16Number values[],
                                  cmsUInt8Number* buffer, cmsUInt32Number) {
    cmsUInt16Number gray;
    // Copied with memcpy, so the gray word need not be aligned in the buffer.
    memcpy(&gray, buffer, sizeof gray);
    values[0] = values[1] = values[2] = gray;
    // The alpha word is skipped.
    return buffer + 4;
}

cmsPluginFormatters formatterPlugin = {
    {cmsPluginMagicNumber, 2000, cmsPluginFormattersSig, nullptr},
    FormattersFactory,
};

// Declared after the slots, so it is destroyed before them and releases them in its own order.
struct ColourExit {
    ~ColourExit() { ReleaseColourManagement(); }
} colourExit;

}  // namespace

cmsFormatter FormattersFactory(cmsUInt32Number type, cmsFormatterDirection direction,
                               cmsUInt32Number flags) {
    cmsFormatter result;
    result.Fmt16 = nullptr;
    // Only 16-bit gray-with-alpha input gets this unroller; for any other request Fmt16 stays
    // null, so the plug-in offers nothing.
    if (direction == cmsFormatterInput && !(flags & CMS_PACK_FLAGS_FLOAT) && type == TYPE_GRAYA_16)
        result.Fmt16 = UnrollGrayAlpha16;
    return result;
}

void EnsureColourContext() {
    if (!context) context = cmsCreateContext(&formatterPlugin, nullptr);
}

cmsContext GetColourContext() { return context; }

cmsHTRANSFORM GetColourTransform() { return transform; }

void SetColourTransform(cmsHTRANSFORM t) {
    // Without this guard, setting the current transform again would delete the handle just stored.
    if (t == transform) return;
    ReleaseColourTransform();
    transform = t;
}

void ReleaseColourTransform() {
    if (transform) cmsDeleteTransform(transform);
    transform = nullptr;
}

void ColourProfileSlot::Set(cmsHPROFILE p) {
    // As with the transform, re-setting the held profile must not close it.
    if (p == profile) return;
    Reset();
    profile = p;
}

void ColourProfileSlot::Reset() {
    if (profile) cmsCloseProfile(profile);
    profile = nullptr;
}

ColourProfileSlot* GetColourProfileSlot(int slot) {
    return slot >= 0 && slot < kColourProfileSlots ? &profiles[slot] : nullptr;
}

void ReleaseColourManagement() {
    ReleaseColourTransform();
    for (ColourProfileSlot& slot : profiles) slot.Reset();
    // Accepts a null context: a run that never made one still passes here.
    cmsDeleteContext(context);
    context = nullptr;
}

OruImage::~OruImage() { ReleasePixels(); }

bool OruImage::AllocatePixels(size_t bytes) {
    ReleasePixels();
    // A zero size succeeds, leaving null pixels and a size of 0.
    if (bytes == 0) return true;
    // calloc gives the zeroed bytes AllocatePixels promises.
    pixels = static_cast<uint8_t*>(calloc(bytes, 1));
    if (!pixels) return false;
    size = bytes;
    return true;
}

void OruImage::ReleasePixels() {
    free(pixels);
    pixels = nullptr;
    size = 0;
}
