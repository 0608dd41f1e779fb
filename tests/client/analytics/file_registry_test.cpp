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

}  // namespace
