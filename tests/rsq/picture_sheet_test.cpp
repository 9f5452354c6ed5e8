// SPDX-License-Identifier: GPL-3.0-or-later
// The picture sheet: names from the card made safe in the page and its links,
// the user's own index.html kept, broken and unknown pictures shown as such,
// and nothing left behind when it is stopped.

#include "rsq/engine/output/picture_sheet.h"

#include "encoded_jpeg.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using namespace recovery;
using recovery::testing::EncodedJpeg;
namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(PictureSheet, TextAndLinksAreEscaped)
{
    struct Case {
        std::string raw, html, link;
    };
    const Case cases[] = {
        {"kaart1.jpg", "kaart1.jpg", "kaart1.jpg"},
        {"<script>x</script>.jpg", "&lt;script&gt;x&lt;/script&gt;.jpg", "%3Cscript%3Ex%3C%2Fscript%3E.jpg"},
        {"a&b\"c'd.jpg", "a&amp;b&quot;c&#39;d.jpg", "a%26b%22c%27d.jpg"},
        {"IMG 1#2?3%.JPG", "IMG 1#2?3%.JPG", "IMG%201%232%3F3%25.JPG"},
        {"foto's é.jpg", "foto&#39;s é.jpg", "foto%27s%20%C3%A9.jpg"},
        {"..", "..", "%2E%2E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(EscapeHtml(c.raw), c.html);
        EXPECT_EQ(EscapeLinkName(c.raw), c.link);
    }
}

TEST(PictureSheet, ShowsEveryFileAndKeepsTheUsersPage)
{
    const fs::path dir = fs::temp_directory_path() / "rsq_picture_sheet";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string hostile = "<b>\x01\xFF\xC0\xAF&.jpg";  // markup, a control byte, bytes that are no UTF-8
    WriteBytes(dir / hostile, EncodedJpeg(300, 200, 1));
    std::vector<std::uint8_t> cut = EncodedJpeg(300, 200, 2);
    cut.resize(cut.size() / 2);
    WriteBytes(dir / "kaart2.jpg", cut);
    WriteBytes(dir / "kaart3.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    std::ofstream(dir / "index.html") << "mine";

    SheetRun run;
    run.files = {(dir / hostile).string(), (dir / "kaart2.jpg").string(), (dir / "kaart3.png").string(),
                 (dir / "gone.jpg").string()};
    run.states = {FileState::Whole, FileState::Incomplete, FileState::EndNotFound, FileState::Whole};
    run.exactEnds = 2;
    run.incomplete = 1;
    run.endNotFound = 1;
    run.originalNames = 1;
    Result<SheetWritten> written = WritePictureSheet(dir.string(), run);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(fs::path(written.value().page), dir / "index-2.html");
    EXPECT_EQ(fs::path(written.value().thumbnailFolder), dir / "index-2-thumbnails");
    EXPECT_EQ(ReadText(dir / "index.html"), "mine");
    EXPECT_EQ(written.value().previews, 1u);
    EXPECT_EQ(written.value().broken, 2u);  // the cut picture and the missing file
    EXPECT_EQ(written.value().unsupported, 1u);
    EXPECT_TRUE(fs::is_regular_file(dir / "index-2-thumbnails" / "1.jpg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "index-2-thumbnails"), fs::directory_iterator()), 1);

    const std::string page = ReadText(written.value().page);
    for (const char* expected : {
             "href=\"%3Cb%3E%01%FF%C0%AF%26.jpg\"",  // the link: every byte of the name, encoded
             // The text: no markup, and each of the four bytes that are no text replaced.
             ">&lt;b&gt;\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD&amp;.jpg</a>",
             "src=\"index-2-thumbnails/1.jpg\"",
             "<li class=\"tile broken\"><a class=\"preview\" href=\"kaart2.jpg\"><span>broken</span>",
             "<li class=\"tile nopreview\"><a class=\"preview\" href=\"kaart3.png\"><span>no preview</span>",
             "<li class=\"tile broken\"><a class=\"preview\" href=\"gone.jpg\"><span>missing</span>",
             ">incomplete</span>",
             "ended at their true end: 2 · put back together from fragments: 0 · incomplete: 1 · end not found: 1"
             " · original name and date: 1",
         })
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);

    // Stopped: neither the page nor its previews are left.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(WritePictureSheet(dir.string(), run, &stop).ok());
    EXPECT_FALSE(fs::exists(dir / "index-3.html"));
    EXPECT_FALSE(fs::exists(dir / "index-3-thumbnails"));
    fs::remove_all(dir);
}

}  // namespace
