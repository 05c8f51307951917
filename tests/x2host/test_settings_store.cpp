/*
 * Checks SettingsStore against files in a temporary folder. What one store writes must come back
 * from a new store on the same path, absent or unreadable values must give the caller's default,
 * and refused or failed writes must return non-zero. Each test creates its TempFolder before the
 * store, so the store is destroyed first. The tests on parse errors and on restoring also compare
 * the file's exact text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "settings_store.h"
#include "temp_folder.h"

namespace
{
// The buffer starts full of 'x', so a result that lacks its terminator runs on into the filler or
// the next character and fails the comparison. The size handed to the store counts the terminating
// zero.
std::string readString(SettingsStore& store, const char* section, const char* key, const char* fallback, int size = 256)
{
    std::string buffer(static_cast<std::size_t>(size), 'x');
    store.readString(section, key, fallback, buffer.data(), size);
    return buffer.c_str();
}
} // namespace

TEST(SettingsStore, ValuesSurviveANewStoreOnTheSameFile)
{
    TempFolder folder;
    const std::string path = folder.file("sub/dir/settings.ini");
    {
        // This store ends with the block, so the values read further down have to come from the
        // file.
        SettingsStore store(path);
        EXPECT_EQ(store.writeString("VORKMount", "PortName", "/dev/ttyUSB0"), 0);
        EXPECT_EQ(store.writeInt("VORKMount", "Count", -42), 0);
        EXPECT_EQ(store.writeDouble("Site", "Latitude", 42.3601), 0);
        // A raw line break would split the entry in a file of one setting per line, so it has to
        // be stored in another form, and the backslash must still come back as itself.
        EXPECT_EQ(store.writeString("Site", "Note", "two\nlines \\ and a backslash"), 0);
    }
    SettingsStore reopened(path);
    EXPECT_EQ(readString(reopened, "VORKMount", "PortName", "none"), "/dev/ttyUSB0");
    EXPECT_EQ(reopened.readInt("VORKMount", "Count", 0), -42);
    EXPECT_DOUBLE_EQ(reopened.readDouble("Site", "Latitude", 0), 42.3601);
    EXPECT_EQ(readString(reopened, "Site", "Note", ""), "two\nlines \\ and a backslash");
}

TEST(SettingsStore, MissingOrUnreadableValuesGiveTheDefault)
{
    TempFolder folder;
    // "12abc" begins with a valid number. Expecting 7 and not 12 means that the whole text has to
    // be numeric.
    SettingsStore store(folder.write("settings.ini", "[A]\nnumber=12abc\nreal=x1.5\n"));
    EXPECT_EQ(store.readInt("A", "number", 7), 7);
    EXPECT_EQ(store.readInt("A", "absent", 7), 7);
    EXPECT_EQ(store.readInt("B", "number", 7), 7);
    EXPECT_DOUBLE_EQ(store.readDouble("A", "real", 2.5), 2.5);
    EXPECT_EQ(readString(store, "A", "absent", "fallback"), "fallback");
}

// The driver hands its own buffer in as the default.
TEST(SettingsStore, DefaultMayBeTheResultBuffer)
{
    TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    char buffer[64];
    std::strcpy(buffer, "/dev/cu.KeySerial1");
    // Nothing was written, so the default is used while source and destination are the same
    // memory. Clearing the buffer before copying the default would lose it.
    store.readString("VORKMount", "PortName", buffer, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/dev/cu.KeySerial1");
}

TEST(SettingsStore, LongValuesAreCutToTheBufferAndTerminated)
{
    TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    ASSERT_EQ(store.writeString("S", "K", "0123456789"), 0);
    // Room for 5 leaves four characters and the zero; room for 1 leaves the zero alone, hence the
    // empty string.
    EXPECT_EQ(readString(store, "S", "K", "", 5), "0123");
    EXPECT_EQ(readString(store, "S", "K", "", 1), "");
}

TEST(SettingsStore, NamesThatCannotBeStoredAreRefused)
{
    TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    for (const char* name : {"", "a]b", "a=b", "a\nb", "[x"})
    {
        EXPECT_NE(store.writeString(name, "key", "v"), 0) << name;
        EXPECT_NE(store.writeString("section", name, "v"), 0) << name;
    }
    EXPECT_NE(store.writeString(nullptr, "key", "v"), 0);
    EXPECT_EQ(readString(store, "section", "key", "none"), "none");
}

TEST(SettingsStore, AFileThatDoesNotParseIsNeverOverwritten)
{
    TempFolder folder;
    const std::string original = "[VORKMount]\nPortName=/dev/ttyUSB0\nthis line is not a setting\n";
    SettingsStore store(folder.write("settings.ini", original));
    // The bad line is the third, after two valid ones. A single such line is enough to refuse all
    // writing.
    EXPECT_NE(store.loadError().find("settings.ini:3"), std::string::npos) << store.loadError();
    EXPECT_NE(store.writeString("VORKMount", "PortName", "/dev/ttyACM0"), 0);
    EXPECT_FALSE(store.lastWriteError().empty());
    EXPECT_EQ(folder.read("settings.ini"), original);
}

TEST(SettingsStore, AFailedWriteKeepsThePreviousValue)
{
    TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    ASSERT_EQ(store.writeString("S", "K", "first"), 0);
    // A folder where the file should be makes the rename fail.
    std::system(("rm -f '" + folder.file("settings.ini") + "' && mkdir '" + folder.file("settings.ini") + "'").c_str());
    EXPECT_NE(store.writeString("S", "K", "second"), 0);
    // The path is a folder by now, so "first" comes from the store's memory: a failed write must
    // not leave "second" there.
    EXPECT_EQ(readString(store, "S", "K", ""), "first");
}

// What a plug-in wrote since a copy of the contents goes back as it was: a changed key to its old
// value, a new key (and the section it alone filled) out of the file.
TEST(SettingsStore, ChangesSinceACopyArePutBackAsTheyWere)
{
    TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    ASSERT_EQ(store.writeString("VORKMount", "PortName", "/dev/ttyUSB0"), 0);
    const SettingsStore::Sections before = store.contents();
    ASSERT_EQ(store.writeString("VORKMount", "PortName", "/dev/ttyUSB7"), 0);
    ASSERT_EQ(store.writeString("Other", "Port", "/dev/ttyUSB7"), 0);

    const std::vector<SettingsStore::Entry> changed = store.changedSince(before);
    // One entry is the altered PortName, the other the new Port in Other.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_TRUE(store.restore(changed));

    EXPECT_EQ(store.contents(), before);
    // No empty [Other] header may stay behind.
    EXPECT_EQ(folder.read("settings.ini"), "[VORKMount]\nPortName=/dev/ttyUSB0\n\n");
    EXPECT_TRUE(store.changedSince(before).empty());
}
