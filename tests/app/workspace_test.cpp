/*
 * Exercises Workspace end to end through a test host, host_, that records every message shown and
 * plays back queued answers, with the fixture's Started, SavedProject and home_ giving a started
 * workspace, saved projects and files in the program folder. Each test works through the
 * workspace's parts (files, project, header, content, recipients, settings) and checks the results
 * in the workspace's getters, in host_.shown, or in files reloaded from disk. A FunctionObserver
 * stands in for the front end and gets batch and recipients callbacks once Observe is called.
 * Answers must be queued before the call that asks, and shown is cleared before any step whose
 * messages are counted.
 */
#include "app/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "project/project_file.h"
#include "support/test_support.h"
#include "workspace_fixture.h"

namespace tess {
namespace {

using testing_support::WriteFile;

TEST_F(WorkspaceTest, StartsWithANewCleanProjectNamedFromTheLanguageFile) {
  auto workspace = Started();
  // The caption joins the program name and the untitled project's name, and starting this way must
  // show no message at all.
  EXPECT_EQ(workspace->Caption(), "Tessaline : Nouveau projet.mlg");
  EXPECT_FALSE(workspace->ProjectDirty());
  EXPECT_TRUE(workspace->files().Untitled());
  EXPECT_TRUE(workspace->HasState(msStarted));
  EXPECT_TRUE(workspace->HasSetupOption(soSignature));
  // The stored project keeps the Date header as its unexpanded {$DATE} placeholder.
  EXPECT_EQ(workspace->project().HeaderValue("Date"), "{$DATE}");
  // FileFilters is indexed by FileKind cast to int, and the projects entry must hold the
  // "(*.mlg)|*.mlg|" description and pattern pair.
  const std::string& projects = workspace->FileFilters()[static_cast<int>(FileKind::Projects)];
  EXPECT_NE(projects.find("(*.mlg)|*.mlg|"), std::string::npos) << projects;
  EXPECT_TRUE(host_.shown.empty());
  // The shipped language file was copied into the program folder.
  EXPECT_TRUE(FileExists(AppFolder() + "Tessaline.fr"));
}

TEST_F(WorkspaceTest, CommandLineOpensAProjectInAnyCaseOrRunsABatchFirst) {
  const std::string june = SavedProject("June.MLG", "June news");
  const std::string may = SavedProject("may.mlg", "May news");  // saved last: the last project

  std::vector<std::string> batches;
  FunctionObserver window;
  // The observer returns true to report the batch as run and records each path it was given.
  window.runBatchFile = [&](const std::string& file) {
    batches.push_back(file);
    return true;
  };
  auto workspace = std::make_unique<Workspace>(host_);
  window.Observe(*workspace);
  // The uppercase .MLG name still opens as a project, not as a batch, and the relative name is
  // found in the program folder.
  workspace->Start({"June.MLG"});  // relative: against the program folder
  EXPECT_EQ(workspace->project().HeaderValue("Subject"), "June news");
  EXPECT_EQ(workspace->header().Subject, "June news");
  EXPECT_TRUE(batches.empty());
  // Destroying the first workspace ends its session before a second one is built on the same host
  // and observer.
  workspace.reset();

  workspace = std::make_unique<Workspace>(host_);
  window.Observe(*workspace);
  // The batch is passed to runBatchFile as a full path in the program folder, while the project
  // shown is June, because opening it in the first workspace made it the last project in place of
  // may.mlg, which SavedProject had saved last.
  workspace->Start({"nightly.SBB"});
  EXPECT_EQ(batches, std::vector<std::string>{home_.File("nightly.SBB")});
  EXPECT_EQ(workspace->project().HeaderValue("Subject"), "June news");  // the last one opened
}

// A missing file and a file that is not a project each give one message naming the file, and the
// workspace falls back to an untitled project.
TEST_F(WorkspaceTest, MissingOrDamagedProjectsEndInANewProject) {
  auto workspace = Started({"gone.mlg"});
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_NE(host_.shown[0].text.find("gone.mlg"), std::string::npos);
  EXPECT_TRUE(workspace->files().Untitled());
  workspace.reset();

  // Clearing shown makes the count below cover the second start only.
  host_.shown.clear();
  // Text that is not a project file must be refused on load, leaving a new project that is also
  // clean.
  WriteFile(home_.File("broken.mlg"), "QDB? not a project at all");
  workspace = Started({"broken.mlg"});
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_NE(host_.shown[0].text.find("broken.mlg"), std::string::npos);
  EXPECT_EQ(host_.shown[0].title, "Attention");
  EXPECT_TRUE(workspace->files().Untitled());
  EXPECT_FALSE(workspace->ProjectDirty());
}

TEST_F(WorkspaceTest, ClosingAChangedProjectAsksAndHonoursTheAnswer) {
  const std::string file = SavedProject("a.mlg", "first");
  auto workspace = Started({file});
  workspace->header().Subject = "second";
  // Changing the header alone does not mark the project; ContentChanged is what makes ProjectDirty
  // true.
  workspace->content().ContentChanged();
  ASSERT_TRUE(workspace->ProjectDirty());

  host_.shown.clear();
  // The answer is queued before NewProject asks; Cancel keeps the edited project and makes
  // NewProject return false.
  host_.answers = {mrCancel};
  EXPECT_FALSE(workspace->NewProject());
  EXPECT_EQ(workspace->project().HeaderValue("Subject"), "second");
  // The question offers Yes, No and Cancel, checked as the OR of the button flags.
  EXPECT_EQ(host_.shown.at(0).buttons, mbYes | mbNo | mbCancel);

  // Yes saves the project to its file before replacing it with an untitled one.
  host_.answers = {mrYes};
  EXPECT_TRUE(workspace->NewProject());
  EXPECT_TRUE(workspace->files().Untitled());
  Project reloaded;
  // Reloading from disk proves that the Yes answer wrote the edited subject.
  ASSERT_TRUE(LoadProject(file, reloaded, {}).status.ok());
  EXPECT_EQ(reloaded.HeaderValue("Subject"), "second");

  // With automatic saving nothing is asked.
  ASSERT_TRUE(workspace->OpenProjectFile(file));
  // soAutoSave is a bit index, so it is shifted into the mask and OR-ed in to keep the options
  // already set.
  workspace->SetSetupOptions(workspace->SetupOptions() | (1 << soAutoSave));
  workspace->header().Subject = "third";
  workspace->content().ContentChanged();
  host_.shown.clear();
  // With automatic saving, CloseQuery saves without a question and allows closing; the reload
  // below confirms the save.
  EXPECT_TRUE(workspace->CloseQuery());
  EXPECT_TRUE(host_.shown.empty());
  ASSERT_TRUE(LoadProject(file, reloaded, {}).status.ok());
  EXPECT_EQ(reloaded.HeaderValue("Subject"), "third");
}

// Choosing a recipients file clears ResumeAddress and the deduplicated flag, marks the project,
// and warns once when the file has no address column.
TEST_F(WorkspaceTest, ChoosingARecipientsFileMarksTheProjectAndWarnsWithoutAddresses) {
  auto workspace = Started();
  workspace->project().ResumeAddress = "anne@example.org";
  workspace->project().Flags |= kFlagDeduplicated;
  // Fields are separated by ";" and lines end in CRLF, and no column is an address.
  WriteFile(home_.File("list.txt"), "Nom;Ville\r\nDupont;Paris\r\n");
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), false, -1, -1);
  EXPECT_TRUE(workspace->ProjectDirty());
  EXPECT_EQ(workspace->project().ResumeAddress, "");
  EXPECT_EQ(workspace->project().Flags & kFlagDeduplicated, 0);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].title, "Attention");

  host_.shown.clear();
  // The same file name with an E-mail column raises no warning.
  WriteFile(home_.File("list.txt"), "Nom;E-mail\r\nDupont;anne@example.org\r\n");
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), false, -1, -1);
  EXPECT_TRUE(host_.shown.empty());
  // Counting with GetRecordCount(true) gives the one data row, which RecordCountText then shows;
  // the header line is not counted.
  workspace->recipients().GetRecordCount(true);
  EXPECT_NE(workspace->RecordCountText().find('1'), std::string::npos);
}

TEST_F(WorkspaceTest, TheFrontEndHearsOfEveryNewRecipientsFileBeforeItsWarning) {
  auto workspace = Started();
  std::vector<std::string> seen;
  size_t warningsBefore = 0;
  FunctionObserver window;
  window.Observe(*workspace);
  // Taking the size of host_.shown when the callback runs shows whether the warning came before or
  // after the notice.
  window.onRecipientsChanged = [&] {
    seen.push_back(workspace->recipients().FileName());
    warningsBefore = host_.shown.size();
  };
  host_.shown.clear();
  WriteFile(home_.File("list.txt"), "Nom;Ville\r\nDupont;Paris\r\n");
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), false, -1, -1);
  EXPECT_EQ(seen, std::vector<std::string>{home_.File("list.txt")});
  // No message had been shown when the front end heard of the file, and the single warning came
  // after it.
  EXPECT_EQ(warningsBefore, 0u);
  EXPECT_EQ(host_.shown.size(), 1u);

  // A project opened with its recipients file tells as well, without a warning for a good one.
  WriteFile(home_.File("list.txt"), "Nom;E-mail\r\nDupont;anne@example.org\r\n");
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), false, -1, -1);
  // Saving, starting anew and opening again shows that loading a project that names a recipients
  // file notifies the observer too.
  ASSERT_TRUE(workspace->SaveProjectAs(home_.File("with.mlg")));
  ASSERT_TRUE(workspace->NewProject());
  seen.clear();
  ASSERT_TRUE(workspace->OpenProjectFile(home_.File("with.mlg")));
  EXPECT_EQ(seen.back(), home_.File("list.txt"));
  // A project just opened, with its recipients file, stays clean.
  EXPECT_FALSE(workspace->ProjectDirty());
}

TEST_F(WorkspaceTest, SettingsAreWrittenBackWithTheLastProject) {
  const std::string file = SavedProject("kept.mlg", "kept");
  {
    auto workspace = Started({file});
    // SetSetupOptions replaces the whole mask here, so autosave is the only option left.
    workspace->SetSetupOptions(1 << soAutoSave);
  }
  // The workspace was destroyed at the end of the block, and the settings are read back from the
  // current user's store.
  ResetSettingsTrees();
  TSettings settings;
  settings.ReadSettings(CurrentUserSettings());
  EXPECT_EQ(settings.last_project, file);
  EXPECT_EQ(settings.setup, 1 << soAutoSave);
  // The last project and the projects path both hold the full file name.
  EXPECT_EQ(settings.path(FileKind::Projects), file);
}

TEST_F(WorkspaceTest, BuildsTheMessageFromTheFieldsAndSavesPreviews) {
  auto workspace = Started();
  workspace->header().SenderName = "Anne";
  workspace->header().SenderEmail = "anne@example.org";
  workspace->header().Subject = "Juin";
  workspace->project().TextBody = "Bonjour\r\n";
  WriteFile(home_.File("page.html"), "<html><body><p>Bonjour</p></body></html>");
  ASSERT_TRUE(workspace->content().LoadHtml(home_.File("page.html")));

  std::vector<std::string> lines;
  // The returned size equals LastMessageSize and appears in the text of MessageSizeText.
  const int64_t size = workspace->content().BuildMessage(lines, true, "", nullptr);
  EXPECT_EQ(size, workspace->content().LastMessageSize());
  EXPECT_NE(workspace->content().MessageSizeText().find(std::to_string(size)), std::string::npos);
  // The first header line joins the sender name and the address in angle brackets.
  EXPECT_EQ(lines.at(0), "From: Anne <anne@example.org>");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject: Juin"), lines.end());
  // The sender typed in becomes the default of new projects.
  EXPECT_EQ(workspace->settings().sender, "Anne <anne@example.org>");

  // Previews go to fixed names in the program folder: the mail preview to preview.eml, with the
  // HTML part unless text only is asked for.
  const std::string mail =
      workspace->content().SavePreview(MessageContent::Preview::kMailReader, false);
  EXPECT_EQ(mail, AppFolder() + "preview.eml");
  EXPECT_NE(testing_support::ReadFile(mail).find("text/html"), std::string::npos);
  workspace->content().SavePreview(MessageContent::Preview::kTextOnly, false);
  // kTextOnly rewrites the same preview.eml, now with no text/html part.
  EXPECT_EQ(testing_support::ReadFile(mail).find("text/html"), std::string::npos);
  const std::string web =
      workspace->content().SavePreview(MessageContent::Preview::kBrowser, false);
  // The browser preview is a separate preview.mhtml holding the text and HTML as
  // multipart/alternative.
  EXPECT_EQ(web, AppFolder() + "preview.mhtml");
  EXPECT_NE(testing_support::ReadFile(web).find("multipart/alternative"), std::string::npos);
}

TEST_F(WorkspaceTest, TheSmtpClientTakesTheProjectRecordAndTheLanguage) {
  auto workspace = Started();
  // With the server named simul, Send below marks the pending recipient delivered.
  workspace->project().Smtp.Server = "simul";
  workspace->project().Smtp.Sender = "bounce@example.org";
  SmtpClient client;
  // ConfigureSmtpClient copies the project's Smtp record into the client, so its server and sender
  // address come from the project.
  workspace->ConfigureSmtpClient(client);
  EXPECT_EQ(client.Server, "simul");
  TSpamRecipients recipients = {{"a@example.org", spPending}};
  client.Send(recipients, "Subject: x\r\n\r\nbody\r\n");
  EXPECT_EQ(recipients[0].State, spDelivered);
  EXPECT_EQ(client.SenderAddress(), "bounce@example.org");
}

TEST_F(WorkspaceTest, TestSendMergesTheTestAddressRecordAndLeavesTheCountersAlone) {
  auto workspace = Started();
  workspace->project().Smtp.Server = "simul";
  // The placeholder in the subject makes the message personalised, so the test address's record
  // must be merged in.
  workspace->header().Subject = "Bonjour {Prénom}";
  WriteFile(home_.File("list.txt"),
            "Nom;Prénom;E-mail\r\nDupont;Anne;anne@example.org\r\nMartin;Bob;bob@example.org\r\n");
  workspace->recipients().SetRecipientsFile(home_.File("list.txt"), false, -1, -1);
  host_.shown.clear();

  // Refused before anything happens: a TAB in the address, then no sender.
  workspace->settings().test_address = "bob@example.org\tx";
  // An address holding a TAB is refused before anything is sent.
  EXPECT_FALSE(workspace->TestSend());
  workspace->settings().test_address = "  BOB@example.org ";
  // Spaces and case are accepted here; this call fails only because the project has no SMTP sender
  // yet.
  EXPECT_FALSE(workspace->TestSend());
  // Each refusal showed one message, and neither one wrote to the history.
  ASSERT_EQ(host_.shown.size(), 2u);
  EXPECT_TRUE(workspace->project().History.Empty());

  workspace->project().Smtp.Sender = "bounce@example.org";
  EXPECT_TRUE(workspace->TestSend());
  // The accepted address is stored trimmed of spaces but keeps its case.
  EXPECT_EQ(workspace->settings().test_address, "BOB@example.org");  // trimmed
  EXPECT_TRUE(workspace->content().PersonalisedFlag());
  // The session counters are five-digit zero-padded strings, while the project's SentCount and
  // Sessions stay at zero for a test send.
  EXPECT_EQ(workspace->Session().Sent, "00001");
  EXPECT_EQ(workspace->Session().Errors, "00000");
  EXPECT_EQ(workspace->project().SentCount, 0);
  EXPECT_EQ(workspace->project().Sessions, 0);
  const std::string history = workspace->project().History.Text();
  // The history holds the language's qsCorrectlySent text and the server name.
  EXPECT_NE(history.find(workspace->Lookup("qsCorrectlySent")), std::string::npos) << history;
  EXPECT_NE(history.find("simul"), std::string::npos) << history;

  // An address the file does not hold: the question, then the fields stay empty.
  workspace->settings().test_address = "zoe@example.org";
  host_.shown.clear();
  // Cancel to the question about the unknown address makes TestSend return false after one
  // message.
  host_.answers = {mrCancel};
  EXPECT_FALSE(workspace->TestSend());
  EXPECT_EQ(host_.shown.size(), 1u);
}

TEST_F(WorkspaceTest, ObjectsFollowTheHtmlAndTheEmbedSwitches) {
  auto workspace = Started();
  // With no fetcher, web objects cannot be downloaded.
  workspace->content().SetObjectFetcher(nullptr);  // nothing leaves the machine
  WriteFile(home_.File("logo.png"), "PNG");
  WriteFile(home_.File("page.html"),
            "<body><img src=\"logo.png\"><img src=\"http://example.invalid/a.gif\">"
            "<iframe src=\"x.html\"></iframe></body>");
  ASSERT_TRUE(workspace->content().LoadHtml(home_.File("page.html")));
  // Frames are warned about; the local image is loaded and embedded, the web one cannot be
  // fetched without a fetcher: it stays listed, empty and out of the message.
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].title, "Attention");
  // Objects keep the order of the page: the local image with its bytes read, then the web image
  // empty.
  ASSERT_EQ(workspace->project().Objects.size(), 2u);
  EXPECT_EQ(workspace->project().Objects[0].bytes, "PNG");
  EXPECT_EQ(workspace->project().Objects[1].bytes, "");
  // Only the local file is embedded, by its full path.
  EXPECT_EQ(workspace->project().Embed, std::vector<std::string>{home_.File("logo.png")});
  EXPECT_TRUE(workspace->ProjectDirty());

  workspace->content().EmbedNoObjects();  // only web objects leave
  EXPECT_EQ(workspace->project().Embed.size(), 1u);
  // ClearHtml empties both the object list and the embed list.
  workspace->content().ClearHtml();
  EXPECT_TRUE(workspace->project().Objects.empty());
  EXPECT_TRUE(workspace->project().Embed.empty());

  WriteFile(home_.File("notes.txt"), "12345");
  workspace->content().AddAttachment(home_.File("notes.txt"));
  EXPECT_EQ(workspace->project().Attachments, std::vector<std::string>{home_.File("notes.txt")});
  // SizeText(0) gives the size of the first attachment, the 5-byte file.
  EXPECT_NE(workspace->content().Attachments().SizeText(0).find('5'), std::string::npos);
}

}  // namespace
}  // namespace tess
