/*
 * Tests that the dialog builder turns XML layouts into control trees, that the control factory
 * makes controls by tag, and that the resource manager resolves names, index files and language
 * texts. Each fixture test writes its files into a fresh temporary skin folder and points the
 * resource manager singleton at it. It also loads an empty language, so controls with text ids get
 * no translated text. Failures are checked through captured debug lines, GetLastError, a default
 * window size and a live-instance counter that shows partial trees are freed. The resource manager
 * and the control factory are process-wide singletons, so TearDown clears the resource path, and
 * factory registrations made here outlast their test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/debug_output.h"
#include "support/temp_dir.h"
#include "ui/container.h"
#include "ui/control_factory.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

using halvorn::DebugCapture;
namespace fs = std::filesystem;

// Creates any missing parent folders first, then writes the bytes unchanged. The temporary stream
// is closed at the end of the statement, so the file is complete before the next line runs. A
// failed write goes unreported.
void WriteFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Counts live instances, so a failed build can be shown to leave nothing behind.
int g_liveCounted = 0;
// Each instance adds one to g_liveCounted and takes it away on destruction. A count back at zero
// after a failed build shows that every instance the builder made was destroyed.
class CountedContainer : public CVerticalLayoutUI {
 public:
  CountedContainer() { ++g_liveCounted; }
  ~CountedContainer() override { --g_liveCounted; }
  std::string_view GetClass() const override { return "Counted"; }
};

// Makes a CountedContainer only for the exact tag "Counted". Every other tag gets nullptr, which
// leaves the tag to the builder's own handling.
class CountingCallback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(std::string_view tag) override {
    if (tag == "Counted") return new CountedContainer();
    return nullptr;
  }
};

// Each test gets its own skin folder and an empty language.
class UiBuilder : public ::testing::Test {
 protected:
  // The resource path must be set first so that the language name below is looked up inside this
  // test's skin folder. A failed language load stops the test here.
  void SetUp() override {
    auto& resources = CResourceManager::GetInstance();
    resources.SetResourcePath(skin_.Path());
    WriteFile(skin_.Path() / "empty_lang.xml", "<Language/>");
    resources.SetLanguage("empty_lang.xml");
    ASSERT_TRUE(resources.LoadLanguage());
  }
  // Clears the singleton's path so that later tests don't resolve names against this test's
  // temporary folder.
  void TearDown() override { CResourceManager::GetInstance().SetResourcePath({}); }

  // The relative name is joined to the skin folder, so a name may include subfolders.
  void Write(const std::string& relative, const std::string& content) { WriteFile(skin_.Path() / relative, content); }

  halvorn::test::TempDir skin_;
};

// Settles the layout rules traced below. Default attributes come before an element's own: "a" gets
// width 7 from itself and height 20 from the Default, and "b" gets width 5 from the Default alone.
// The Default is declared as "control" but found as "Control", and "custom" is read back as
// "CUSTOM", so both lookups ignore case. selectedid="1" shows page1 and hides page0.
TEST_F(UiBuilder, NestedLayoutBuildsTheTreeWithAttributesDefaultsAndWindowInfo) {
  Write("main.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,572" caption="0,0,0,36" mininfo="400,300" roundcorner="4,4" custom="kept">
  <Font id="1" name="Sans" size="14" bold="true" default="true"/>
  <Default name="control" value='height="20" width="5"'/>
  <VerticalLayout name="root" bkcolor="#FF102030" inset="1,2,3,4">
    <HorizontalLayout name="top" height="40" childpadding="6">
      <Control name="a" width="7"/>
      <Control name="b"/>
      <!-- comments and text are ignored -->
    </HorizontalLayout>
    <TabLayout name="tabs" selectedid="1">
      <Container name="page0"/>
      <Container name="page1"/>
    </TabLayout>
  </VerticalLayout>
</Window>)");
  CDialogBuilder builder;
  CPaintManagerUI manager;
  // Create gets a file name inside the skin here. Because the manager is passed in, the manager's
  // client size is taken from the Window's size.
  CControlUI* root = builder.Create("main.xml", nullptr, &manager);
  ASSERT_NE(root, nullptr) << builder.GetLastError();
  // FindControl can look up the named controls only after the root is attached.
  ASSERT_TRUE(manager.AttachDialog(root));

  auto* top = dynamic_cast<CContainerUI*>(manager.FindControl("top"));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetParent(), root);
  EXPECT_EQ(top->GetChildPadding(), 6);
  ASSERT_EQ(top->GetCount(), 2);
  EXPECT_EQ(top->GetItemAt(0), manager.FindControl("a"));
  EXPECT_EQ(top->GetItemAt(1), manager.FindControl("b"));
  EXPECT_EQ(root->GetBkColor(), 0xFF102030u);
  // The inset string "1,2,3,4" maps to the rect fields in the order they are initialised.
  EXPECT_EQ(static_cast<CContainerUI*>(root)->GetInset(), (CDuiRect{1, 2, 3, 4}));
  // Class defaults come first; the element's own attributes override them.
  EXPECT_EQ(manager.FindControl("a")->GetFixedWidth(), 7);
  EXPECT_EQ(manager.FindControl("a")->GetFixedHeight(), 20);
  EXPECT_EQ(manager.FindControl("b")->GetFixedWidth(), 5);
  auto* tabs = dynamic_cast<CTabLayoutUI*>(manager.FindControl("tabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_FALSE(manager.FindControl("page0")->IsVisible());
  EXPECT_TRUE(manager.FindControl("page1")->IsVisible());

  const TWindowInfo& info = builder.GetWindowInfo();
  EXPECT_EQ(info.size, (CDuiSize{800, 572}));
  // The caption value "0,0,0,36" is parsed as a rect, and its fourth number becomes bottom.
  EXPECT_EQ(info.caption.bottom, 36);
  EXPECT_EQ(info.minSize, (CDuiSize{400, 300}));
  EXPECT_EQ(builder.GetWindowAttribute("CUSTOM"), "kept");
  EXPECT_EQ(manager.GetClientSize(), (CDuiSize{800, 572}));
  ASSERT_NE(builder.GetDefaultFont(), nullptr);
  EXPECT_EQ(builder.GetDefaultFont()->name, "Sans");
  EXPECT_TRUE(builder.GetFont(1)->bold);
  ASSERT_NE(builder.GetDefaultAttributes("Control"), nullptr);
  // The Default's value string holds two attributes, height and width, so two entries are stored.
  EXPECT_EQ(builder.GetDefaultAttributes("Control")->size(), 2u);
}

// Includes splice their controls into the including container at the Include's place. A source may
// use backslashes. An included file may be a bare control or a Window with several controls, and
// the same file may be included twice. The count is 1 + 2 + 2 = 5, so item 4 is "second" from the
// second pair.
TEST_F(UiBuilder, IncludesAddTheirControlsWhereTheyStand) {
  Write("parts/single.xml", R"(<Control name="single"/>)");
  Write("parts/pair.xml", R"(<Window><Control name="first"/><Control name="second"/></Window>)");
  Write("main.xml", R"(<Window><VerticalLayout name="root">
      <Include source="parts\single.xml"/>
      <Include source="parts/pair.xml"/>
      <Include source="parts/pair.xml"/>
    </VerticalLayout></Window>)");
  CDialogBuilder builder;
  // No manager or parent is given, so the caller deletes the returned root through unique_ptr.
  std::unique_ptr<CControlUI> root(builder.Create("main.xml"));
  ASSERT_NE(root, nullptr) << builder.GetLastError();
  auto* container = static_cast<CContainerUI*>(root.get());
  ASSERT_EQ(container->GetCount(), 5);
  EXPECT_EQ(container->GetItemAt(0)->GetName(), "single");
  EXPECT_EQ(container->GetItemAt(4)->GetName(), "second");
}

// A control type that only the test callback knows about. It handles "needle" itself and passes
// every other attribute to CControlUI.
class Gauge : public CControlUI {
 public:
  std::string_view GetClass() const override { return "Gauge"; }
  bool SetAttribute(std::string_view name, std::string_view value) override {
    // Returns whatever ParseAttributeInt reports, so a malformed needle counts as a refused
    // attribute.
    if (name == "needle") return ParseAttributeInt(value, needle);
    return CControlUI::SetAttribute(name, value);
  }
  int needle = 0;
};

// Create is given XML text here instead of a file name. The recorded tags show that the callback
// is asked about each control tag, parent before child, and never about Window.
TEST_F(UiBuilder, CallbackIsAskedBeforeTheFactory) {
  struct Callback : IDialogBuilderCallback {
    CControlUI* CreateControl(std::string_view tag) override {
      asked.emplace_back(tag);
      return tag == "Gauge" ? new Gauge() : nullptr;
    }
    std::vector<std::string> asked;
  } callback;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.Create(
      R"(<Window><HorizontalLayout><Gauge name="g" needle="42"/></HorizontalLayout></Window>)", &callback));
  ASSERT_NE(root, nullptr) << builder.GetLastError();
  EXPECT_EQ(callback.asked, (std::vector<std::string>{"HorizontalLayout", "Gauge"}));
  auto* gauge = dynamic_cast<Gauge*>(static_cast<CContainerUI*>(root.get())->GetItemAt(0));
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->needle, 42);
  // Without the callback the tag is unknown.
  EXPECT_EQ(builder.Create(R"(<Window><Gauge/></Window>)"), nullptr);
}

TEST_F(UiBuilder, BuildsIntoAParentContainerOnly) {
  CDialogBuilder builder;
  CVerticalLayoutUI parent;
  // The fourth argument is a parent container, and the built root is added to it as its first
  // item.
  CControlUI* built = builder.Create(R"(<Window><Control name="x"/></Window>)", nullptr, nullptr, &parent);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(parent.GetItemAt(0), built);

  DebugCapture capture;
  CControlUI notContainer;
  // A plain control can't hold children, so the build is refused and a debug line says so.
  EXPECT_EQ(builder.Create(R"(<Window><Control/></Window>)", nullptr, nullptr, &notContainer), nullptr);
  EXPECT_TRUE(capture.Contains("not a container"));
}

// Factory lookups ignore case, and each built-in tag listed makes a control whose GetClass equals
// that tag. An empty tag and a null creator are refused. Registering a name that differs only in
// case replaces the earlier creator, so "FACTORYTESTGAUGE" makes a Gauge. That registration stays
// in the singleton after this test.
TEST(UiControlFactory, TagsIgnoreCaseAndReRegisteringReplaces) {
  auto& factory = CControlFactory::GetInstance();
  for (const char* tag : {"VerticalLayout", "verticallayout", "VERTICALLAYOUT"}) {
    std::unique_ptr<CControlUI> control(factory.CreateControl(tag));
    ASSERT_NE(control, nullptr) << tag;
    EXPECT_EQ(control->GetClass(), "VerticalLayout");
  }
  for (const char* tag : {"Control", "Container", "HorizontalLayout", "VerticalLayout", "TabLayout", "Label", "Button",
                          "Option", "Edit", "RichEdit", "Combo", "List", "ListLabelElement", "ListContainerElement",
                          "Slider", "Progress", "ColorPalette"}) {
    std::unique_ptr<CControlUI> control(factory.CreateControl(tag));
    ASSERT_NE(control, nullptr) << tag;
    EXPECT_EQ(control->GetClass(), tag);
  }
  EXPECT_EQ(factory.CreateControl("NoSuchThing"), nullptr);
  EXPECT_EQ(factory.CreateControl(""), nullptr);
  EXPECT_FALSE(factory.RegistControl("", [] { return new CControlUI(); }));
  EXPECT_FALSE(factory.RegistControl("Empty", nullptr));

  ASSERT_TRUE(factory.RegistControl("FactoryTestGauge", [] { return new CControlUI(); }));
  ASSERT_TRUE(factory.RegistControl("factorytestgauge", [] { return new Gauge(); }));
  std::unique_ptr<CControlUI> gauge(factory.CreateControl("FACTORYTESTGAUGE"));
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetClass(), "Gauge");
}

// One failing build: a label for the trace, files written to the skin beforehand, the file name or
// XML text handed to Create, and text one of the captured debug lines must contain.
struct BadLayout {
  const char* label;
  std::map<std::string, std::string> files;
  const char* layout;
  const char* problem;  // expected in the debug line
};

// Every case must return nullptr and bring g_liveCounted back to zero. It must log a line
// containing "dialog builder:" and its problem, leave a non-empty last error and keep the window
// size at its default. The problem text includes a file and line prefix for faults inside an
// include, as in "part.xml:1:".
TEST_F(UiBuilder, BadLayoutsFailWithADebugLineAndLeaveNothingBehind) {
  // Two CountedContainer instances that build without error. They are spliced in ahead of the
  // fault to show that controls built before it are freed too.
  const std::string good = R"(<Counted name="ok"><Counted/></Counted>)";
  const BadLayout cases[] = {
      {"missing file", {}, "absent.xml", "absent.xml: missing"},
      {"path leaves the skin", {}, "../main.xml", "not a resource name or a path inside"},
      {"not well-formed", {{"m.xml", "<Window><Counted></Window>"}}, "m.xml", "m.xml: not well-formed"},
      {"empty text", {}, "<", "not well-formed"},
      {"two roots", {}, "<Window/><Window/>", "one root element"},
      {"root not Window", {}, "<Counted/>", "must be <Window>"},
      {"no control", {}, "<Window/>", "exactly one root control, not 0"},
      {"two controls", {}, "<Window><Counted/><Counted/></Window>", "exactly one root control, not 2"},
      {"unknown tag", {}, "<Window><Counted><Counted/><Bogus name=\"z\"/></Counted></Window>",
       "<Bogus name=\"z\">: unknown tag"},
      {"malformed value", {}, "<Window><Counted><Counted width=\"wide\"/></Counted></Window>", "width=\"wide\""},
      {"unknown attribute", {}, "<Window><Counted colour=\"red\"/></Window>", "colour=\"red\" is unknown or malformed"},
      {"malformed window size", {}, "<Window size=\"800\"><Counted/></Window>", "malformed size"},
      // Layout values beyond the layout range would overflow the sums of a row.
      {"padding out of range", {}, "<Window><Counted><List><Control padding=\"0,2147483647,0,0\"/></List></Counted></Window>",
       "padding=\"0,2147483647,0,0\""},
      {"width out of range", {}, "<Window><Counted><Counted width=\"40000\"/></Counted></Window>", "width=\"40000\""},
      {"window size out of range", {}, "<Window size=\"800,40000\"><Counted/></Window>", "malformed size"},
      {"malformed default", {}, "<Window><Default name=\"Counted\" value='width=\"1'/><Counted/></Window>", "<Default"},
      {"default refused", {}, "<Window><Default name=\"Counted\" value='width=\"x\"'/><Counted/></Window>",
       "default attribute width"},
      {"font without name", {}, "<Window><Font id=\"1\"/><Counted/></Window>", "<Font>: needs a name"},
      {"font inside a control", {}, "<Window><Counted><Font name=\"a\"/></Counted></Window>", "belongs directly"},
      {"child under non-container", {},
       "<Window><Counted><Control name=\"leaf\"><Counted/></Control></Counted></Window>",
       "<Control name=\"leaf\">: holds children but is not a container"},
      {"include missing", {}, "<Window><Counted><Include source=\"nope.xml\"/></Counted></Window>",
       "cannot include nope.xml"},
      {"include escapes", {}, "<Window><Counted><Include source=\"/etc/hosts\"/></Counted></Window>", "cannot include"},
      {"include cycle",
       {{"a.xml", "<Window><Counted><Include source=\"b.xml\"/></Counted></Window>"},
        {"b.xml", "<Counted><Include source=\"a.xml\"/></Counted>"}},
       "a.xml", "include cycle through a.xml"},
      {"include of itself", {{"self.xml", "<Counted><Include source=\"./self.xml\"/></Counted>"}},
       "<Window><Counted><Include source=\"self.xml\"/></Counted></Window>", "include cycle"},
      {"bad control in include", {{"part.xml", "<Counted><Counted height=\"-1\"/></Counted>"}},
       "<Window><Counted><Include source=\"part.xml\"/></Counted></Window>", "part.xml:1: <Counted>: attribute height"},
      {"not UTF-8", {}, "<Window><Counted name=\"\xC3\x28\"/></Window>", "not UTF-8"},
  };
  for (const BadLayout& bad : cases) {
    SCOPED_TRACE(bad.label);
    // Files stay in the skin folder after their case. The names differ, so no case overwrites
    // another's file.
    for (const auto& [name, content] : bad.files) Write(name, content);
    // A good tree built before the fault must be destroyed with it.
    std::string layout = bad.layout;
    // The 9 added to the position skips the 9-character "<Counted>" tag, so good lands as its
    // first child. Only layouts with that exact bare tag get it. For example,
    // "<Window><Counted><Counted/>…" becomes "<Window><Counted><Counted
    // name="ok"><Counted/></Counted><Counted/>…". "<Counted/>" and "<Counted name=…>" don't match.
    if (layout.find("<Counted>") != std::string::npos) layout.insert(layout.find("<Counted>") + 9, good);
    // A fresh callback, builder and capture are made for each case, so no error, window info or
    // debug line carries over from the previous case.
    CountingCallback callback;
    CDialogBuilder builder;
    DebugCapture capture;
    EXPECT_EQ(builder.Create(layout, &callback), nullptr);
    EXPECT_EQ(g_liveCounted, 0);
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_TRUE(capture.Contains(bad.problem)) << capture.Lines().back();
    EXPECT_TRUE(capture.Contains("dialog builder:"));
    EXPECT_NE(builder.GetLastError(), "");
    EXPECT_EQ(builder.GetWindowInfo().size, CDuiSize{});
  }
}

// 5000 nested containers must be refused with a debug line instead of recursing until the stack
// runs out. The test shows only that the builder's depth limit is below 5000.
TEST_F(UiBuilder, DeepNestingFailsInsteadOfExhaustingTheStack) {
  std::string layout = "<Window>";
  for (int i = 0; i < 5000; ++i) layout += "<Container>";
  for (int i = 0; i < 5000; ++i) layout += "</Container>";
  layout += "</Window>";
  DebugCapture capture;
  CDialogBuilder builder;
  EXPECT_EQ(builder.Create(layout), nullptr);
  EXPECT_TRUE(capture.Contains("nested too deeply"));
}

// The index maps names to paths inside the skin. ResolvePath takes an index name or a relative
// path with either separator and "." segments. It returns nullopt for an empty path, any ".."
// segment (even in a\..\x.xml, which would stay inside), an absolute, drive or leading-backslash
// path, and a control character.
TEST_F(UiBuilder, ResourceIndexNamesLayoutsAndPathsStayInsideTheSkin) {
  auto& resources = CResourceManager::GetInstance();
  Write("res.xml", R"(<Res><Layout name="XML_MAIN" path="layouts\main.xml"/><Image name="IMG" path="a/b.png"/></Res>)");
  Write("layouts/main.xml", R"(<Window><Control name="from_index"/></Window>)");
  // Called with no argument, this loads res.xml, the file written just above.
  ASSERT_TRUE(resources.LoadResource());
  EXPECT_EQ(resources.ResolvePath("XML_MAIN"), skin_.Path() / "layouts" / "main.xml");
  EXPECT_EQ(resources.ResolvePath("IMG"), skin_.Path() / "a" / "b.png");
  EXPECT_EQ(resources.ResolvePath("sub\\dir/./x.xml"), skin_.Path() / "sub" / "dir" / "x.xml");
  CDialogBuilder builder;
  // Create accepts an index name as well as a file path.
  std::unique_ptr<CControlUI> root(builder.Create("XML_MAIN"));
  ASSERT_NE(root, nullptr) << builder.GetLastError();
  EXPECT_EQ(root->GetName(), "from_index");

  for (const char* escape : {"", "..", "../x.xml", "a/../../x.xml", "a\\..\\x.xml", "/etc/passwd", "\\x.xml",
                             "C:\\x.xml", "a/b\x01.xml"}) {
    EXPECT_EQ(resources.ResolvePath(escape), std::nullopt) << escape;
  }

  // A bad index is refused whole and the old one stays.
  DebugCapture capture;
  // Each bad index is refused as a whole. XML_MAIN still resolving at the end shows that the
  // earlier index stays in use.
  const std::pair<const char*, const char*> badIndexes[] = {
      {"escaping entry", R"(<Res><Layout name="X" path="../../etc/passwd"/></Res>)"},
      {"absolute entry", R"(<Res><Layout name="X" path="/etc/passwd"/></Res>)"},
      {"nameless entry", R"(<Res><Layout path="x.xml"/></Res>)"},
      {"duplicate name", R"(<Res><Layout name="X" path="x.xml"/><Layout name="X" path="y.xml"/></Res>)"},
      {"wrong root", R"(<Index/>)"},
      {"not XML", R"(<Res><Layout)"},
  };
  for (const auto& [label, content] : badIndexes) {
    Write("bad.xml", content);
    EXPECT_FALSE(resources.LoadResource("bad.xml")) << label;
  }
  // An index named outside the skin or missing is refused in the same way.
  EXPECT_FALSE(resources.LoadResource("../res.xml"));
  EXPECT_FALSE(resources.LoadResource("absent.xml"));
  EXPECT_TRUE(capture.Contains("resources: bad.xml"));
  EXPECT_EQ(resources.ResolvePath("XML_MAIN"), skin_.Path() / "layouts" / "main.xml");
}

// A control with a textid takes its text from the loaded language, and an unknown id leaves the id
// itself as the text. Entities and CDATA are decoded, and a plain text attribute is left alone.
// After a language switch, ReloadText reapplies the texts and repaints only the controls that
// carry ids.
TEST_F(UiBuilder, LanguageLoadAndReloadChangeTextsOfControlsWithIds) {
  auto& resources = CResourceManager::GetInstance();
  Write("lang/en.xml", R"(<Language><Text id="message_text_1">Connect &amp; go</Text>
      <Text id="t2"><![CDATA[<b>]]></Text></Language>)");
  Write("lang/de.xml", "<Language><Text id=\"message_text_1\">Verbinden \xC3\xBC</Text></Language>");
  CDialogBuilder builder;
  CPaintManagerUI manager;
  ASSERT_TRUE(manager.AttachDialog(builder.Create(R"(<Window size="200,100"><VerticalLayout>
      <Control name="titled" height="30" textid="message_text_1"/>
      <Control name="unknown" textid="no_such_text"/>
      <Control name="plain" text="plain"/></VerticalLayout></Window>)", nullptr, &manager)));
  // Lays out the controls, since the invalid-rect check below depends on their positions.
  manager.UpdateLayout();
  CControlUI* titled = manager.FindControl("titled");
  ASSERT_NE(titled, nullptr);

  resources.SetLanguage("lang/en.xml");
  ASSERT_TRUE(resources.LoadLanguage());
  EXPECT_EQ(titled->GetText(), "Connect & go");
  EXPECT_EQ(resources.GetText("t2"), "<b>");
  EXPECT_EQ(manager.FindControl("unknown")->GetText(), "no_such_text");

  resources.SetLanguage("lang/de.xml");
  ASSERT_TRUE(resources.LoadLanguage());
  // Empties the pending invalid area, so that the next TakeInvalidRect sees only what ReloadText
  // invalidates.
  manager.TakeInvalidRect();
  resources.ReloadText();
  EXPECT_EQ(titled->GetText(), "Verbinden \xC3\xBC");
  // Only the controls that carry text ids repaint.
  const CDuiRect unknownPos = manager.FindControl("unknown")->GetPos();
  ASSERT_LT(unknownPos.bottom, manager.FindControl("plain")->GetPos().bottom);
  // "titled" and "unknown" are the top two controls and both have ids, so the union runs from 0,0
  // to the bottom of "unknown" across the 200 px window. "plain" lies lower and stays out.
  EXPECT_EQ(manager.TakeInvalidRect(), (CDuiRect{0, 0, 200, unknownPos.bottom}));
  EXPECT_EQ(manager.FindControl("plain")->GetText(), "plain");

  // A language file that cannot be used keeps the texts in use.
  DebugCapture capture;
  // Each bad file must make LoadLanguage return false without touching the texts in use. Overlong
  // UTF-8 counts as bad.
  const std::pair<const char*, std::string> badFiles[] = {
      {"not XML", "<Language><Text id=\"message_text_1\">x</Language>"},
      {"not UTF-8", "<Language><Text id=\"message_text_1\">\xFF</Text></Language>"},
      {"overlong UTF-8", "<Language><Text id=\"message_text_1\">\xC0\xAF</Text></Language>"},
      {"text without id", "<Language><Text>x</Text></Language>"},
      {"wrong root", "<Texts/>"},
  };
  for (const auto& [label, content] : badFiles) {
    Write("lang/bad.xml", content);
    resources.SetLanguage("lang/bad.xml");
    EXPECT_FALSE(resources.LoadLanguage()) << label;
  }
  // A language path that climbs out of the skin is refused.
  resources.SetLanguage("lang/../../outside.xml");
  EXPECT_FALSE(resources.LoadLanguage());
  EXPECT_TRUE(capture.Contains("language: lang/bad.xml"));
  // The German text is still shown, so none of the failed loads changed the applied texts.
  EXPECT_EQ(titled->GetText(), "Verbinden \xC3\xBC");
}

}  // namespace
}  // namespace dui
