// "Detailed" requests from the entry windows to an outside signature editor (a stand-in publishing
// its window in a temporary folder): the request's bytes, raising, closing, and what happens when
// there is no editor, no extension, or an editor that does not answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "editor/database/DetailedSignature.h"
#include "editor/SignatureEditorStandIn.h"
#include "common/GameErrors.h"
#include "uikit/UIWindow.h"
#include "zephlib/IPublisher.h"

namespace {

// Reads four bytes, lowest first: 40 9C 00 00 in hex gives 64 + 39936 = 40000. The top byte is
// widened to unsigned before its shift, since a value of 0x80 or more would not fit a signed int.
// The caller makes sure that `at` + 3 lies inside the data.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

/// An entry window's part a request reads: a ship ('S', raises) or a facility ('F', name alone).
class RecordWindow : public UIW_WINDOW, public SignatureRequestSource {
public:
    RecordWindow(char letter, std::string model, std::string name, std::uint16_t id)
        : UIW_WINDOW(0, 0, 100, 100, 0, 0), m_letter(letter), m_model(std::move(model)), m_name(std::move(name)), m_id(id)
    {
    }
    SignatureRequest SignatureRequestOf(std::uint32_t kind) const override
    {
        // Model "DD 12" and name "Oak" become "DD 12 - Oak"; a facility's model is dropped. The
        // kind is handed through unchanged.
        return {m_letter == 'F' ? m_name : m_model + " - " + m_name, m_letter, m_id, kind};
    }
    bool RaisesSignatureEditor() const override { return m_letter != 'F'; }

private:
    char m_letter;
    std::string m_model, m_name;
    std::uint16_t m_id;
};

// Gives each test a temporary folder of its own for published windows, so an editor window from
// elsewhere is not found. It also sets up the two conditions a request needs: the extension loaded
// and an editor title set.
class DetailedSignature : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/signature-editor-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        plat::SetOutsideWindowFolder(m_root + "/windows");
        ResetProgramSettings();
        ResetGameSettings();
        Program().signatureExtensionLoaded = true;
        Game().signatureEditorTitle = "Signature Editor";
    }
    void TearDown() override
    {
        // The request server is a single shared object that remembers its window; destroying it
        // keeps an attached editor from reaching the next test.
        DetailedSignature_RequestServer::Destroy();
        plat::SetOutsideWindowFolder("");
        ResetProgramSettings();
        ResetGameSettings();
        std::filesystem::remove_all(m_root);
    }
    std::string m_root;
};

TEST_F(DetailedSignature, AShipRequestCarriesLabelLetterIdAndKindThenRaisesTheEditor)
{
    SignatureEditorStandIn editor("Signature Editor");
    ASSERT_TRUE(editor.Published());
    RecordWindow ship('S', "DD 12", "Oak", 7);
    auto* radar = new DetailedSignatureButton(73, 22, 10, "Detailed", 1);
    // The handler is given only the button, so the button must sit in the ship's window for the
    // request to find its source. The button's last argument, 1, is the kind that comes back at
    // offset 264.
    ship.AddObject(radar);
    UI_EVENT event(UIEventCode::Select);
    EXPECT_EQ(DetailedSignatureButton::Handler(radar, event, 1002), 1002);

    const auto got = editor.Got(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, 74u);
    EXPECT_EQ(got[0].wParam, 554459u);
    const std::vector<std::uint8_t>& r = got[0].data;
    // 268 bytes are a 256-byte label field followed by three 4-byte numbers at 256, 260 and 264:
    // letter, id and kind.
    ASSERT_EQ(r.size(), 268u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), "DD 12 - Oak");
    // 83 is the character code of 'S'.
    EXPECT_EQ(U32At(r, 256), 83u);
    EXPECT_EQ(U32At(r, 260), 7u);
    EXPECT_EQ(U32At(r, 264), 1u);
    EXPECT_EQ(got[1].message, plat::kBringToTopMessage);

    // A negative or zero code asks nothing.
    EXPECT_EQ(DetailedSignatureButton::Handler(radar, event, 0), 0);
    CloseSignatureEditorWindow();
    const auto closed = editor.Got(3);
    // Request, raise and close make exactly three messages, so the handler call with code 0 in
    // between sent nothing.
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[2].message, plat::kCloseMessage);
}

TEST_F(DetailedSignature, AFacilityRequestCarriesTheNameAloneAndDoesNotRaise)
{
    SignatureEditorStandIn editor("Signature Editor");
    // The name is longer than the label field, and the id is above 32767, so an id treated as a
    // signed 16-bit number would come back wrong.
    RecordWindow facility('F', "unused", std::string(300, 'B'), 40000);
    ASSERT_TRUE(RequestDetailedSignature(facility, 3));
    const auto got = editor.Got(1);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<std::uint8_t>& r = got[0].data;
    // A long label is cut to 255 bytes and ended.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), std::string(255, 'B'));
    EXPECT_EQ(U32At(r, 256), static_cast<std::uint32_t>('F'));
    EXPECT_EQ(U32At(r, 260), 40000u);
    EXPECT_EQ(U32At(r, 264), 3u);
    // One message in all: the request itself, with no raise after it as a ship would get.
    EXPECT_EQ(editor.Got().size(), 1u);
}

TEST_F(DetailedSignature, WithoutEditorOrExtensionNothingIsSent)
{
    RecordWindow ship('S', "DD 12", "Oak", 7);
    std::vector<std::string> reports;
    SetGameMessageListener([&reports](const std::string& t) { reports.push_back(t); });
    // No editor window published: refused and reported, closing sends nothing.
    EXPECT_FALSE(RequestDetailedSignature(ship, 1));
    SetGameMessageListener(nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"Signature editor not available"});
    // The failed request must not leave a window behind in the server.
    EXPECT_FALSE(DetailedSignature_RequestServer::Get().HasWindow());
    EXPECT_EQ(DetailedSignature_RequestServer::Get().Close(), plat::OutsideSend::NoWindow);

    SignatureEditorStandIn editor("Signature Editor");
    // An editor is published now, so only the setting under test can stop the request. The title
    // is restored before the extension is switched off, which keeps the two refusals apart.
    Game().signatureEditorTitle.clear();
    EXPECT_FALSE(RequestDetailedSignature(ship, 1));
    Game().signatureEditorTitle = "Signature Editor";
    Program().signatureExtensionLoaded = false;
    EXPECT_FALSE(RequestDetailedSignature(ship, 1));
    EXPECT_TRUE(editor.Got().empty());
}

TEST_F(DetailedSignature, AnEditorThatDoesNotAnswerTimesOut)
{
    SignatureEditorStandIn editor("Signature Editor");
    editor.hold = true;
    RecordWindow ship('S', "DD 12", "Oak", 7);
    std::vector<std::string> reports;
    SetGameMessageListener([&reports](const std::string& t) { reports.push_back(t); });
    // A steady clock is used, so a change of the system time during the wait cannot distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestDetailedSignature(ship, 2));
    const auto took = std::chrono::steady_clock::now() - start;
    SetGameMessageListener(nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"Signature editor: the window did not answer in time"});
    // The lower bound shows that the request really waited for an answer and did not fail at once;
    // the upper one shows that it gives up and leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(5));
    editor.hold = false;
}

TEST_F(DetailedSignature, AnEditorThatVanishedIsReportedAndClosingItSendsNothing)
{
    RecordWindow ship('S', "DD 12", "Oak", 7);
    {
        SignatureEditorStandIn editor("Signature Editor");
        ASSERT_TRUE(RequestDetailedSignature(ship, 1));
        EXPECT_TRUE(DetailedSignature_RequestServer::Get().HasWindow());
    }
    std::vector<std::string> reports;
    SetGameMessageListener([&reports](const std::string& t) { reports.push_back(t); });
    EXPECT_FALSE(RequestDetailedSignature(ship, 1));
    SetGameMessageListener(nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"Signature editor not available"});
    // Only success is ruled out; which failure the close reports is left open.
    EXPECT_NE(DetailedSignature_RequestServer::Get().Close(), plat::OutsideSend::Done);
}

TEST_F(DetailedSignature, ChannelPublicationsReachTheAttachedEditorAndANewServerStartsDetached)
{
    SignatureEditorStandIn editor("Signature Editor");
    // No request is made in this test, so the window is looked up and attached by hand.
    DetailedSignature_RequestServer::Get().AttachWindow(plat::FindOutsideWindow("Signature Editor"));
    IPublisher* channel = IPublisher::Get(DetailedSignature_RequestServer::kChannel);
    ASSERT_NE(channel, nullptr);
    channel->Publish(DetailedSignature_RequestServer::kRequestType, std::string("abc"));
    // A publication of another type on the same channel must not be forwarded. The full list of
    // texts at the end confirms it.
    channel->Publish(12, std::string("not for it"));
    const auto got = editor.Got(1);
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, DetailedSignature_RequestServer::kRequestType);
    EXPECT_EQ(std::string(got[0].data.begin(), got[0].data.end()).substr(0, 3), "abc");

    DetailedSignature_RequestServer::Destroy();
    // Get() makes a new server after Destroy(), and that one knows no window, although the editor
    // is still published.
    EXPECT_FALSE(DetailedSignature_RequestServer::Get().HasWindow());
    EXPECT_EQ(DetailedSignature_RequestServer::Get().Send({"x", 'S', 1, 1}), plat::OutsideSend::NoWindow);
    // The old subscriber went with its server: with the next one attached, each publication arrives once.
    DetailedSignature_RequestServer::Get().AttachWindow(plat::FindOutsideWindow("Signature Editor"));
    channel->Publish(DetailedSignature_RequestServer::kRequestType, std::string("next"));
    // "end" serves as a marker: a second "next" from a surviving old subscriber would stand before
    // it in the list.
    channel->Publish(DetailedSignature_RequestServer::kRequestType, std::string("end"));
    std::vector<std::string> texts;
    // Going through c_str() ends each text at its first zero byte, so padding or a terminator in
    // the data does not disturb the comparison.
    for (const auto& m : editor.Got(3)) texts.emplace_back(std::string(m.data.begin(), m.data.end()).c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"abc", "next", "end"}));
}

}  // namespace
