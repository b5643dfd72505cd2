// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The project's addresses are the build's to give: the About box, the Help menu and the foot
// show a link only for an address there is, the About box names the licence either way, and the
// WMA question sends the user to the README when there is no web address for it.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "app/AboutDlg.h"
#include "app/WebEndpoints.h"
#include "base/ProjectAddresses.h"
#include "widgets/LinkLabel.h"

namespace brevimo::test {
namespace {

using ProjectAddresses = WindowFixture;

const web::WebAddresses kNone;

// The configured values give the addresses the program always had.
TEST(WebAddresses, BuiltFromTheConfiguredValues) {
    const web::WebAddresses all = web::MakeAddresses(
        "https://www.brevimo.example.org/", "https://www.brevimo.example.org/checkforupdates/",
        "support@brevimo.example.org");
    EXPECT_EQ(all.homepage, "https://www.brevimo.example.org/");
    EXPECT_EQ(all.SiteName(), "www.brevimo.example.org");
    EXPECT_EQ(all.updateCheck,
              "https://www.brevimo.example.org/checkforupdates/?ver=3.0&build=617");
    EXPECT_EQ(all.supportMail, "mailto:support@brevimo.example.org");
    EXPECT_EQ(all.TellAFriend(),
              "mailto:?subject=Brevimo - very COOL application!!!&body=Download from "
              "https://www.brevimo.example.org/");

    // A page that has a query already; a plain http home page without a final slash.
    const web::WebAddresses other =
        web::MakeAddresses("http://brevimo.test/app", "https://brevimo.test/check?from=app", "");
    EXPECT_EQ(other.SiteName(), "brevimo.test/app");
    EXPECT_EQ(other.updateCheck, "https://brevimo.test/check?from=app&ver=3.0&build=617");
    EXPECT_EQ(other.supportMail, "");

    // Nothing configured: nothing to open, not even the mail that names the home page.
    const web::WebAddresses none = web::MakeAddresses("", "", "");
    EXPECT_EQ(
        none.homepage + none.updateCheck + none.supportMail + none.TellAFriend() + none.SiteName(),
        "");
}

struct Shown {
    std::vector<std::string> links;  // "text -> target", top to bottom
    std::vector<std::string> buttons;
    std::string licence;
};

// What a user sees in the box: its link labels and buttons, and the licence line. Nothing may
// overlap another control or leave the box.
Shown Look(QDialog& about) {
    Shown shown;
    std::vector<QWidget*> controls;
    for (auto* link : about.findChildren<CLinkLabel*>()) controls.push_back(link);
    std::sort(controls.begin(), controls.end(),
              [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    for (QWidget* link : controls)
        shown.links.push_back(static_cast<CLinkLabel*>(link)->text().toStdString() + " -> " +
                              link->toolTip().toStdString());
    for (auto* button : about.findChildren<QPushButton*>()) {
        shown.buttons.push_back(button->text().toStdString());
        controls.push_back(button);
    }
    if (auto* licence = about.findChild<QLabel*>("aboutLicence")) {
        shown.licence = licence->text().toStdString();
        controls.push_back(licence);
    }
    controls.push_back(about.findChild<QLabel*>("aboutVersion"));
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(about.rect().contains(controls[i]->geometry()))
            << controls[i]->objectName().toStdString();
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " overlaps "
                << controls[j]->objectName().toStdString();
    }
    return shown;
}

const char* const kLicence = "Licensed under the GNU General Public License, version 3 or later";

TEST_F(ProjectAddresses, AboutBoxShowsOnlyTheAddressesThereAre) {
    const struct {
        const char* what;
        web::WebAddresses addresses;
        Shown expect;
    } cases[] = {
        {"nothing configured",
         kNone,
         {{"The program uses LAME MP3 encoder -> https://lame.sourceforge.io/"}, {"OK"}, kLicence}},
        {"every address",
         addresses,
         {{"Visit Brevimo Homepage -> https://www.brevimo.example.org/",
           "Feedback and Support -> mailto:support@brevimo.example.org",
           "The program uses LAME MP3 encoder -> https://lame.sourceforge.io/"},
          {"OK", "&Check Updates", "Tell a Friend"},
          kLicence}},
        {"a mail address only",
         web::MakeAddresses("", "", "help@brevimo.test"),
         {{"Feedback and Support -> mailto:help@brevimo.test",
           "The program uses LAME MP3 encoder -> https://lame.sourceforge.io/"},
          {"OK"},
          kLicence}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAboutDlg about(shell, c.addresses, nullptr);
        const Shown shown = Look(about);
        EXPECT_EQ(shown.links, c.expect.links);
        EXPECT_EQ(shown.buttons, c.expect.buttons);
        EXPECT_EQ(shown.licence, c.expect.licence);
    }
}

// Unconfigured, the window offers no web command: the Help menu keeps Help Topics and About, the
// foot has no homepage link, and the commands themselves open nothing.
TEST_F(ProjectAddresses, WindowWithoutAddressesOffersNoWebCommands) {
    addresses = kNone;
    CMainWindow& w = Window();
    auto* help = w.findChild<QMenu*>("helpMenu");
    ASSERT_NE(help, nullptr);
    std::vector<std::string> texts;
    for (QAction* a : help->actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"&Help Topics\tF1", "-", "&About..."}));
    EXPECT_EQ(w.findChild<QWidget*>("homepageLink"), nullptr);
    EXPECT_EQ(w.findChildren<CLinkLabel*>().size(), 0);

    w.OnHomepage();
    w.OnFeedback();
    w.OnTellAFriend();
    w.OnCheckLatestVersion();
    EXPECT_TRUE(shell.links.empty());
    EXPECT_TRUE(shell.messages.empty());

    // The window's own About box is the unconfigured one.
    Shown shown;
    shell.onModal = [&](QDialog& about) { shown = Look(about); };
    w.findChild<QAction*>("actAbout")->trigger();
    EXPECT_EQ(shown.links,
              std::vector<std::string>{
                  "The program uses LAME MP3 encoder -> https://lame.sourceforge.io/"});
    EXPECT_EQ(shown.licence, kLicence);
}

// Where the WMA question sends the user: the configured address with the download question, or
// else the README the package installs, which the question names.
TEST(WmaRuntimeHelp, ReadmeWhenNoAddressIsConfigured) {
    const std::string help = WmaRuntimeHelp("/usr/lib/brevimo/");
    if (*configured::kWmaRuntimeUrl)
        EXPECT_EQ(help, configured::kWmaRuntimeUrl);
    else
        EXPECT_EQ(help, "/usr/share/doc/brevimo/README.md");

    EXPECT_EQ(QuestionText(Question::kFetchWmaRuntime, "https://www.brevimo.example.org/wma"),
              kWmaRuntimeQuestion);
    EXPECT_EQ(QuestionText(Question::kFetchWmaRuntime, "/usr/share/doc/brevimo/README.md"),
              "Dear user, WMA file requires Windows Media Format 9 Series Runtime.\nUnfortunately, "
              "the component isn't available on your computer.\n\nDo you want to read how to get "
              "it now?\n(\"WMA output\" in /usr/share/doc/brevimo/README.md)");
}

}  // namespace
}  // namespace brevimo::test
