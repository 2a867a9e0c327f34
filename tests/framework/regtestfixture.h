// A temporary host with helpers to lay out and read registry keys, for the tests of the
// migrations and of installed-product discovery.
#pragma once

#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>

#include "framework/discovery.h"
#include "framework/product.h"
#include "platform/regkey.h"
#include "testapp.h"
#include "tests/common/testhost.h"

// Every test starts from a freshly built product registry and a reset product discovery. Teardown
// resets the discovery again and clears the application's registryName, so no test's state reaches
// the next one.
class RegistryTest : public testhost::ElevatedHost {
protected:
    void SetUp() override {
        ElevatedHost::SetUp();
        BuildProductRegistry();
        ResetInstalledProductDiscovery();
    }
    void TearDown() override {
        ResetInstalledProductDiscovery();
        TestApp().registryName.clear();
        ElevatedHost::TearDown();
    }

    // Machine keys are opened in the 64-bit view and all others in the default view. Every helper
    // below uses this same rule.
    static RegKey::WOW64ViewMode ViewOf(RegKey::StdKey root) {
        return root == RegKey::HKLM ? RegKey::WOW64ViewMode_64 : RegKey::WOW64ViewMode_Default;
    }
    static void MakeKey(RegKey::StdKey root, const wxString& path) {
        RegKey key(root, path, ViewOf(root));
        // Create opens the key or makes it, with any missing parents. A failed assertion returns
        // only from this helper.
        ASSERT_TRUE(key.Create());
    }
    static void Put(RegKey::StdKey root, const wxString& path, const wxString& name,
                    const wxString& value) {
        RegKey key(root, path, ViewOf(root));
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(name, value));
    }
    static void PutLong(RegKey::StdKey root, const wxString& path, const wxString& name,
                        long value) {
        RegKey key(root, path, ViewOf(root));
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(name, value));
    }
    // The value as text ("<absent>" when the key or value is missing).
    static wxString Get(RegKey::StdKey root, const wxString& path, const wxString& name) {
        // Silences the errors logged when a missing key or value is read.
        wxLogNull quiet;
        RegKey key(root, path, ViewOf(root));
        if (!key.Exists() || !key.HasValue(name)) return "<absent>";
        // Numeric values come back in decimal, so a value of 200 reads as "200".
        if (key.IsNumericValue(name)) {
            long n = 0;
            key.QueryValue(name, &n);
            return wxString::Format("%ld", n);
        }
        wxString value;
        // Passing true reads the raw text, so an expandable string comes back as written, not
        // expanded.
        key.QueryValue(name, value, true);
        return value;
    }
    static bool Exists(RegKey::StdKey root, const wxString& path) {
        wxLogNull quiet;
        return RegKey(root, path, ViewOf(root)).Exists();
    }
    static size_t ValueCount(RegKey::StdKey root, const wxString& path) {
        wxLogNull quiet;
        size_t values = 0;
        // For a key that cannot be read, the count stays 0.
        RegKey(root, path, ViewOf(root)).GetKeyInfo(nullptr, nullptr, &values, nullptr);
        return values;
    }
    std::string HiveText(const char* hive) const {
        // The hive's whole text, which tests compare before and after a run to show nothing
        // changed.
        return testfiles::ReadWholeFile(root + "/Registry/" + hive + ".reg");
    }
};
