// Texts ending in a lone UTF-8 lead byte, placed right before an inaccessible page: no path
// that hands a text to TinyXML may read past its terminator.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "host/HostTestControls.h"
#include "interfaces/ModuleConfigure.h"
#include "sim/SimIa.h"
#include "tests/common/SensorTestSupport.h"

namespace {

// A NUL-terminated copy of a text whose terminator is the last byte before a PROT_NONE page:
// one byte read beyond it faults at once, in any build.
class GuardedText {
public:
    explicit GuardedText(const std::string& p_strText)
    {
        m_nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_nPages = (p_strText.size() + 1 + m_nPage - 1) / m_nPage + 1;
        void* pMap = mmap(nullptr, m_nPages * m_nPage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_pBase = pMap == MAP_FAILED ? nullptr : static_cast<char*>(pMap);
        if (m_pBase == nullptr)
            return;
        char* pGuard = m_pBase + (m_nPages - 1) * m_nPage;
        mprotect(pGuard, m_nPage, PROT_NONE);
        m_pText = pGuard - (p_strText.size() + 1);
        memcpy(m_pText, p_strText.c_str(), p_strText.size() + 1);
    }
    ~GuardedText()
    {
        if (m_pBase != nullptr)
            munmap(m_pBase, m_nPages * m_nPage);
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    char* text() const { return m_pText; }

private:
    size_t m_nPage = 0;
    size_t m_nPages = 0;
    char* m_pBase = nullptr;
    char* m_pText = nullptr;
};

// Documents that end inside a UTF-8 sequence, at each place the parser steps over one.
const char* const kLoneLeadTexts[] = {
    "<a>\xc2",          "<a b=\"\xc2", "<a>\xe2\x82", "<\xf0",          "<a><!--\xc2",
    "<a b='\xf4\x8f",   "<\xc2",       "<a>x</\xe2",  "<?xml \xc2",     "\xef\xbb\xbf<a>\xc3",
    "<a><![CDATA[\xc2", "<a b=\xc2",   "<a \xc2",     "<!DOCTYPE \xc2", "<a>&\xc2",
};

TEST(XmlGuardTest, TheGuardPageCatchesTinyXmlOwnParse)
{
    // Shows that the guard works and the dependency's fault is real: its own Parse on the
    // guarded text faults. StyleDocument below must not.
    GuardedText objText("<a>\xc2");
    ASSERT_NE(objText.text(), nullptr);
    EXPECT_DEATH(
        {
            TiXmlDocument objDoc;
            objDoc.Parse(objText.text(), nullptr, TIXML_ENCODING_UTF8);
        },
        "");
}

TEST(XmlGuardTest, StyleDocumentNeverReadsPastTheTerminator)
{
    for (const char* szText : kLoneLeadTexts) {
        GuardedText objText(szText);
        ASSERT_NE(objText.text(), nullptr);
        for (StyleDocument::OnParseError eMode :
             {StyleDocument::KeepParsed, StyleDocument::Discard}) {
            StyleDocument objDoc(eMode);
            // The check is the guard page: a read past the terminator ends the test program.
            // The answer still has to agree with the document's own error state.
            bool bLoaded = objDoc.LoadMem(objText.text(), TIXML_ENCODING_UTF8);
            EXPECT_EQ(bLoaded, !objDoc.Error()) << szText;
        }
    }
}

// A complete document is still parsed from the padded copy as it was before.
TEST(XmlGuardTest, StyleDocumentParsesCompleteDocumentsAsBefore)
{
    GuardedText objText("<root a=\"\xc3\xa9t\xc3\xa9\"><b>x</b></root>");
    StyleDocument objDoc;
    ASSERT_TRUE(objDoc.LoadMem(objText.text(), TIXML_ENCODING_UTF8));
    ASSERT_NE(objDoc.RootElement(), nullptr);
    EXPECT_STREQ(objDoc.RootElement()->Attribute("a"), "\xc3\xa9t\xc3\xa9");
}

class XmlGuardRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        hosttest::clearAll();
        std::filesystem::create_directories(m_objRoot.path("/tmp"));
    }
    void TearDown() override
    {
        hosttest::clearAll();
        sim::reset();
    }
    ScratchRoot m_objRoot;
};

// The merge takes the diversity text as the caller's buffer and the style as an allocation
// it owns; both end in a lone lead byte. The diversity text lies before the guard page; the
// style's allocation is exactly its size, which AddressSanitizer guards.
TEST_F(XmlGuardRootTest, MergeReadsNeitherDocumentPastItsEnd)
{
    const char* const kStyles[] = {"<style><tab key=\"1\"/></style>", "<style>\xc2", "<a b=\"\xe2"};
    for (const char* szStyle : kStyles) {
        for (const char* szDiversity : kLoneLeadTexts) {
            GuardedText objDiversity(szDiversity);
            char* szOwned = static_cast<char*>(malloc(strlen(szStyle) + 1));
            memcpy(szOwned, szStyle, strlen(szStyle) + 1);
            ModuleConfig stModule;
            memset(&stModule, 0, sizeof(stModule));
            EXPECT_EQ(mergeStyle(1, &stModule, &szOwned, objDiversity.text()), 0);
            free(szOwned);
        }
    }
}

TEST_F(XmlGuardRootTest, AdaptationAndFactoryRowsReadNoStylePastItsEnd)
{
    for (const char* szStyle : kLoneLeadTexts) {
        GuardedText objStyle(szStyle);
        std::string strAdapted;
        getDnaStyle(1, objStyle.text(), strAdapted, false, false);
        KeyVal arrRows[16];
        u32 nRows = 0;
        getFctData(1, objStyle.text(), arrRows, &nRows, false, false, 16);
        EXPECT_LE(nRows, 16u);
    }
}

// Files are read into the parser's own buffer: AddressSanitizer guards its end.
TEST_F(XmlGuardRootTest, ModuleConfigurationEndingInALeadByteIsRefused)
{
    for (const char* szText : kLoneLeadTexts) {
        std::string strPath = m_objRoot.path("/moduleConfig.xml");
        writeTestFile(strPath, std::string("<moduleConfig><hardware model=\"M\">") + szText);
        std::vector<ModuleConfigure> vecModules;
        EXPECT_FALSE(ModuleConfigureParser::parse(strPath, "M", "", vecModules)) << szText;
        EXPECT_TRUE(vecModules.empty());
    }
}

TEST_F(XmlGuardRootTest, StyleFileEndingInALeadByteIsReadWithinItsBuffer)
{
    for (const char* szText : kLoneLeadTexts) {
        std::string strPath = m_objRoot.path("/tmp/style.xml");
        writeTestFile(strPath, szText);
        StyleDocument objDoc(StyleDocument::KeepParsed);
        bool bLoaded = objDoc.LoadFile(strPath.c_str(), TIXML_ENCODING_UTF8);
        EXPECT_EQ(bLoaded, !objDoc.Error()) << szText;
    }
    StyleDocument objMissing;
    EXPECT_FALSE(objMissing.LoadFile(m_objRoot.path("/tmp/none.xml").c_str(), TIXML_ENCODING_UTF8));
}

}  // namespace
