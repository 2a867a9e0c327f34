// The program's one Little CMS 2 context, with slots for one colour transform and three colour
// profiles, and the image class's pixel release. Everything is released at process exit, before
// the framework's and the application's globals go.
#pragma once

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstddef>
#include <cstdint>

// Creates the context, with the base library's formatter plug-in, when it does not exist yet.
void EnsureColourContext();
cmsContext GetColourContext();

// The current transform; setting one deletes the one before.
cmsHTRANSFORM GetColourTransform();
void SetColourTransform(cmsHTRANSFORM transform);
void ReleaseColourTransform();

// Holds one profile; Reset closes it.
class ColourProfileSlot {
public:
    ColourProfileSlot() = default;
    ~ColourProfileSlot() { Reset(); }
    ColourProfileSlot(const ColourProfileSlot&) = delete;
    ColourProfileSlot& operator=(const ColourProfileSlot&) = delete;

    cmsHPROFILE Get() const { return profile; }
    // Takes ownership of a profile, closing the one held before.
    void Set(cmsHPROFILE p);
    void Reset();

private:
    cmsHPROFILE profile = nullptr;
};

constexpr int kColourProfileSlots = 3;
// Slot 0 to 2; null for any other number.
ColourProfileSlot* GetColourProfileSlot(int slot);

// The exit routine: the transform, then the three profiles in slot order, then the context.
void ReleaseColourManagement();

// The plug-in's factory: a 16-bit input formatter for gray with alpha, else none.
cmsFormatter FormattersFactory(cmsUInt32Number type, cmsFormatterDirection direction,
                               cmsUInt32Number flags);

// An image's pixels. Only what its release touches is kept here.
class OruImage {
public:
    OruImage() = default;
    virtual ~OruImage();
    OruImage(const OruImage&) = delete;
    OruImage& operator=(const OruImage&) = delete;

    // Replaces the pixels with a zeroed buffer of the given size; false when it cannot be had.
    bool AllocatePixels(size_t bytes);
    void ReleasePixels();
    uint8_t* GetPixels() const { return pixels; }
    size_t GetPixelBytes() const { return size; }

private:
    uint8_t* pixels = nullptr;
    size_t size = 0;
};
