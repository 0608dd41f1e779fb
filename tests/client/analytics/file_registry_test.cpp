#include "platform/file_registry.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"Software\\PelkoVPN\\Analytics"_s;
const QString kValue = u"windows_new_install_direct_v2_seen"_s;

QString pathIn(const pelko::testing::TempDir &dir) {
    return QString::fromStdString((dir / "cfg/registry.json").string());
}

TEST(FileRegistry, WrittenValueReadsBackAcrossInstancesAndKeyCase) {
    pelko::testing::TempDir dir;
    EXPECT_EQ(FileRegistry(pathIn(dir)).readDword(kKey, kValue).error().kind, RegistryError::Kind::notFound);
    ASSERT_TRUE(FileRegistry(pathIn(dir)).writeDword(kKey, kValue, 1).isSuccess());
    ASSERT_TRUE(FileRegistry(pathIn(dir)).writeDword(kKey, u"other"_s, 7).isSuccess());
    const auto v = FileRegistry(pathIn(dir)).readDword(u"software\\pelkovpn\\ANALYTICS"_s, kValue);
    ASSERT_TRUE(v.isSuccess());
    EXPECT_EQ(*v, 1u);
    EXPECT_EQ(*FileRegistry(pathIn(dir)).readDword(kKey, u"other"_s), 7u);
}

TEST(FileRegistry, DamagedFileFailsAndIsKept) {
    pelko::testing::TempDir dir;
    dir.write("cfg/registry.json", "not json");
    FileRegistry reg(pathIn(dir));
    // A damaged hive is not an absent value: a caller may act on the one and
    // must not on the other.
    EXPECT_EQ(reg.readDword(kKey, kValue).error().kind, RegistryError::Kind::unreadable);
    EXPECT_EQ(reg.writeDword(kKey, kValue, 1).error().kind, RegistryError::Kind::unreadable);
    EXPECT_EQ(dir.read("cfg/registry.json"), "not json");
}

TEST(FileRegistry, ValueOfAnotherTypeIsWrongType) {
    pelko::testing::TempDir dir;
    dir.write(
        "cfg/registry.json",
        R"({"software\\pelkovpn\\analytics": {"windows_new_install_direct_v2_seen": {"type": "sz", "data": "1"}}})");
    EXPECT_EQ(FileRegistry(pathIn(dir)).readDword(kKey, kValue).error().kind, RegistryError::Kind::wrongType);
}

TEST(FileRegistry, ByteValuesAndRemovals) {
    pelko::testing::TempDir dir;
    FileRegistry reg(pathIn(dir));
    const QByteArray bytes("\x02\0\0\xff", 4);
    ASSERT_TRUE(reg.writeBinary(kKey, u"approved"_s, bytes).isSuccess());
    EXPECT_EQ(FileRegistry(pathIn(dir)).readBinary(u"SOFTWARE\\PELKOVPN\\ANALYTICS"_s, u"approved"_s).value(), bytes);
    EXPECT_EQ(reg.readString(kKey, u"approved"_s).error().kind, RegistryError::Kind::wrongType);
    ASSERT_TRUE(reg.writeString(kKey, u"run"_s, u"x"_s).isSuccess());

    ASSERT_TRUE(reg.deleteValue(kKey, u"approved"_s).isSuccess());
    EXPECT_EQ(reg.readBinary(kKey, u"approved"_s).error().kind, RegistryError::Kind::notFound);
    EXPECT_EQ(reg.readString(kKey, u"run"_s).value(), u"x"_s);  // the other value stays
    // Removing what is not there is no failure and writes nothing.
    EXPECT_TRUE(reg.deleteValue(kKey, u"approved"_s).isSuccess());
    EXPECT_TRUE(FileRegistry(pathIn(dir)).deleteValue(u"Software\\Nothing"_s, u"v"_s).isSuccess());

    dir.write("cfg/registry.json",
              R"({"software\\pelkovpn\\analytics": {"approved": {"type": "binary", "data": "%%"}}})");
    EXPECT_EQ(reg.readBinary(kKey, u"approved"_s).error().kind, RegistryError::Kind::unreadable);
}

// A snapshot is the file at one moment: its reads, of every type, see what
// the file held then (a value, an absent one, the wrong type), not a later
// write; it cannot be written.
TEST(FileRegistry, ASnapshotReadsTheFileAsItWasAndIsNotWritten) {
    pelko::testing::TempDir dir;
    FileRegistry reg(pathIn(dir));
    ASSERT_TRUE(reg.writeDword(kKey, kValue, 1).isSuccess());
    ASSERT_TRUE(reg.writeString(kKey, u"name"_s, u"first"_s).isSuccess());
    const std::unique_ptr<Registry> then = reg.snapshot();
    ASSERT_NE(then, nullptr);
    ASSERT_TRUE(reg.writeDword(kKey, kValue, 2).isSuccess());
    ASSERT_TRUE(reg.writeBinary(kKey, u"bytes"_s, "ab").isSuccess());

    EXPECT_EQ(*then->readDword(kKey, kValue), 1u);
    EXPECT_EQ(*then->readString(u"SOFTWARE\\PelkoVPN\\Analytics"_s, u"name"_s), u"first"_s);
    EXPECT_EQ(then->readBinary(kKey, u"bytes"_s).error().kind, RegistryError::Kind::notFound);
    EXPECT_EQ(then->readString(kKey, kValue).error().kind, RegistryError::Kind::wrongType);
    EXPECT_EQ(*reg.readDword(kKey, kValue), 2u);

    EXPECT_EQ(then->writeDword(kKey, kValue, 3).error().kind, RegistryError::Kind::unwritable);
    EXPECT_EQ(then->deleteValue(kKey, kValue).error().kind, RegistryError::Kind::unwritable);
    EXPECT_EQ(*reg.readDword(kKey, kValue), 2u);

    // Taken of a damaged file, it fails every read as the file does.
    dir.write("cfg/registry.json", "not json");
    EXPECT_EQ(reg.snapshot()->readDword(kKey, kValue).error().kind, RegistryError::Kind::unreadable);
}

}  // namespace
