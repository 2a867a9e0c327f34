// The translations themselves: how complete each language is.
#include <gtest/gtest.h>

#include "framework/language.h"
#include "framework/languagedata.h"
#include "framework/translation.h"

namespace {

class TranslationsTest : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
    void TearDown() override { SetUiLanguage(0); }
};

TEST_F(TranslationsTest, EachLanguageHasItsNumberOfTranslations) {
    const int present[kLanguageCount] = {154, 136, 139, 151, 151, 147, 136, 152, 152,
                                         139, 139, 152, 152, 154, 153, 140, 152, 151,
                                         152, 151, 139, 139, 135, 139, 147};
    for (int language = 0; language < kLanguageCount; ++language) {
        int count = 0;
        for (int i = 0; i < kSourceTextCount; ++i)
            count += kTranslationTable[language][i] != nullptr;
        EXPECT_EQ(count, present[language]) << kLanguageRecords[language].code;
    }
}

TEST_F(TranslationsTest, MissingTranslationIsShownInEnglish) {
    SetUiLanguage(6);  // Danish lacks 18 of the texts
    EXPECT_EQ(Translate("Clear Menu"), "Clear Menu");
    EXPECT_NE(Translate("Cancel"), "Cancel");
    SetUiLanguage(7);
    EXPECT_EQ(Translate("Zoom In"), "Zoom In");
}

// Every text that the setup program shows, through its own lookups or wxWidgets', has a
// translation in every language.
TEST_F(TranslationsTest, EveryTextTheSetupShowsIsTranslatedEverywhere) {
    const char* shown[] = {
        "%s %s Setup",
        "%s %s Uninstallation",
        "%s %s Updater",
        "%s Error",
        "%s Help",
        "%s Information",
        "%s Warning",
        "%s requires Windows NT (%s). Aborting...",
        "< Back",
        "All users",
        "An error occured while copying '%s' to '%s' (disk full?).",
        "An error occured while creating '%s'",
        "Are you sure you want to abort?",
        "Are you sure you want to completely remove %s and all of its components?",
        "Browse...",
        "Can't write to folder '%s'",
        "Cancel",
        "Choose Folder",
        "Click Cancel to quit Setup and then close any programs you have running. Click Next to "
        "continue with the Setup program.",
        "Click Install to continue with the installation, or click Back if you want to review or "
        "change any settings.",
        "Copy",
        "Create desktop icon",
        "Create icons",
        "Creating folder '%s'",
        "Creating registry key '%s'",
        "Creating shortcut '%s'",
        "Current user",
        "Destination folder",
        "Details",
        "Don't create program group",
        "Error while executing '%s'.",
        "Existing Folders:",
        "Exit Setup",
        "Finish",
        "Help",
        "I accept the agreement",
        "Install",
        "Install for",
        "Installation complete!",
        "Installing file '%s'",
        "It is strongly recommended that you exit all programs before installing this "
        "application.",
        "Launch %s",
        "Launches %s",
        "Name:",
        "Next >",
        "No",
        "OK",
        "Order %s",
        "Performing installation...",
        "Perhaps a previous version of the software is still running?",
        "Perhaps the disk is full?",
        "Perhaps the file is still in use by another application?",
        "Program Folder:",
        "Read me",
        "Running program '%s'",
        "Save",
        "Select your preferred language:",
        "Setting registry value '%s'",
        "Setup has finished installing %s on your computer.\n\nChoose the options you want below.",
        "Setup is not complete. If you quit Setup now, the program will not be properly "
        "installed.\n\nYou may run Setup at a later time to complete the installation.\n\nExit "
        "Setup?",
        "Setup is now ready to begin installing %s on your computer.",
        "Setup is now ready to update %s on your computer.",
        "Setup will add program icons to the Program Folder listed below. You may type a new "
        "folder name, or select one from the existing Folder list. Click Next to continue.",
        "Start %s",
        "This program will install %s on your computer.",
        "This program will update the %s installation to version %s.",
        "This setting will be effective the next time the program is run.",
        "Unable to copy '%s': The file could not be opened.",
        "Unable to copy '%s': The file was not found.",
        "Unable to install '%s': The file could not be opened.",
        "Unable to install '%s': The file was not found.",
        "Unable to open '%s': The file was not found.",
        "Unable to remove shortcut '%s'.",
        kReproductionNoticeText,
        "Uninstall %s",
        "Uninstalling %s...",
        "Uninstalling previous version of %s",
        "Uninstalling:",
        "View 'Read me'",
        "View help",
        "Visit %s homepage",
        "Visit %s website",
        "Visit Website",
        "Visits %s homepage",
        "Visits %s website",
        kCopyrightNoticeText,
        "Welcome to the %s Setup Program",
        "Welcome to the %s Update Program",
        "Would you like to visit the feedback page for %s and tell us why you have removed the "
        "software?\n\nYour input is very much appreciated and helps us build a better product.",
        "Yes",
        "Yes, take me to the feedback page",
        "You don't have the required user rights, please contact your administrator.",
        "Your current regional setting does not seem capable of displaying text in this "
        "language.\nAre you sure you want to select %s?\n\nIf you choose Yes, it will be "
        "effective the next time the program is run.",
    };
    for (const char* text : shown) {
        const int pos = FindSourceText(text);
        ASSERT_GE(pos, 0) << text;
        for (int language = 1; language < kLanguageCount; ++language) {
            EXPECT_NE(kTranslationTable[language][pos], nullptr)
                << kLanguageRecords[language].code << ": " << text;
        }
    }
}

}  // namespace
