/*
 * Builds a demo app with three pages, and a second app that shows just the sentence list. Each
 * page is a small widget struct whose createState makes a State object; the fields there outlive a
 * single build, and the callbacks that change page, selection, marks or counters do so inside
 * setState so that the tree is built again. The home state picks the page by index, from the
 * drawer or the play button, and opens the synchronize dialog over it. Sample sentences are copied
 * once by the list page and taken afresh in each build of the sweep page.
 */
#include "examples/gallery/gallery.h"

#include <memory>
#include <string>
#include <vector>

#include "async/delay.h"
#include "ui/ui.h"

namespace gallery {

namespace {

using namespace ui;

// Shared by the first and second text of the sweep page, so both run through the same colours in
// the same order.
const std::vector<Color> kSweep{colors::white, colors::white, colors::green, colors::blue, colors::red, colors::black};

// `id` identifies a sentence while its row moves, and `level` is its mark, 0 or 1. An empty
// `pronounce` means there is no such line to show.
struct Sentence {
  int id;
  std::string first;
  std::string pronounce;
  std::string second;
  int level = 0;
};

// Repeats the five samples until `count` is reached: with 7, rows 5 and 6 reuse samples 0 and 1. A
// count of zero or less gives an empty list.
std::vector<Sentence> sampleSentences(int count) {
  static const Sentence kSamples[] = {
      {0, "你好", "nǐ hǎo", "Hello"},
      {0, "¿Dónde está la estación?", "", "Where is the station?"},
      {0, "谢谢你的帮助", "xièxie nǐ de bāngzhù", "Thank you for your help"},
      {0, "Me gustaría un café, por favor.", "", "I would like a coffee, please."},
      {0, "我们明天见", "wǒmen míngtiān jiàn", "See you tomorrow"},
  };
  std::vector<Sentence> out;
  for (int i = 0; i < count; ++i) {
    Sentence s = kSamples[i % 5];
    // The samples all carry id 0, so the position replaces it. This makes ids unique and
    // ascending, which toggle relies on to find a sentence and to keep each group in order.
    s.id = i;
    out.push_back(s);
  }
  return out;
}

// The sentence cards: tap to select, swipe to toggle the mark (the row moves to its group).
struct SentenceList {
  int rows = 200;
  static std::unique_ptr<StateBase> createState();
};

class SentenceListState : public State<SentenceList> {
 public:
  // Reads `rows` once, when the state starts. Later builds use `sentences_`, so marks and the
  // changed order survive a rebuild.
  void initState() override { sentences_ = sampleSentences(widget().rows); }

  Widget build(BuildContext&) override {
    // Rows are made on request by index, so the count and the lookup in row must both come from
    // the same `sentences_`.
    return ListView{.itemCount = static_cast<int>(sentences_.size()),
                    .itemBuilder = [this](BuildContext&, int i) { return row(i); },
                    .padding = EdgeInsets::symmetric(4, 4)};
  }

 private:
  // Builds the card for position `i`, which must be below the current size, since the vector is
  // indexed unchecked. Tapping works with the position, dismissing with the sentence's id.
  Widget row(int i) {
    const Sentence& s = sentences_[static_cast<std::size_t>(i)];
    const bool selected = i == selected_;
    // The factor goes to both the title and the subtitle, so a selected card shows its texts at
    // twice the scale while the number at the end keeps its size.
    const float scale = selected ? 2 : 1;
    // Position comes before level: the first 15 rows get the teal circle whatever their mark. From
    // row 15 on, level 0 gives the orange label and level 1 the blue mail icon, so row 20 at level
    // 1 is blue. The colour below repeats the same conditions and must change along with them.
    IconData icon = i < 15 ? icons::run_circle : s.level == 0 ? icons::new_label : icons::mark_email_read_rounded;
    Color iconColor = i < 15 ? colors::teal : s.level == 0 ? colors::orange : colors::blue;
    // Copied because the dismiss callback runs after this function has returned, when `s` may
    // refer to an element that has since moved. The id also serves as the key, so a row's identity
    // follows its sentence to the new position.
    const int id = s.id;
    return Dismissible{
        .key = std::to_string(id),
        .background = Container{.padding = EdgeInsets::symmetric(20, 0),
                                .color = colors::red,
                                .alignment = Alignment::centerRight(),
                                .child = Icon{.icon = icons::delete_forever, .color = colors::white}},
        .child = Card{.color = selected ? colors::orange : colors::white,
                      .child = ListRow{.leading = Icon{.icon = icon, .size = 32, .color = iconColor},
                                        .title = Text{.text = s.first, .style = {.size = 16, .weight = 700}, .textScale = scale},
                                        .subtitle = Text{.text = s.pronounce + "\n" + s.second,
                                                         .style = {.size = 14, .color = colors::black54},
                                                         .textScale = scale},
                                        .trailing = Text{.text = std::to_string(id), .style = {.size = 14, .weight = 700}},
                                        .isThreeLine = true,
                                        .onTap = [this, i] { setState([this, i] { selected_ = i; }); }}},
        .onDismissed = [this, id](DismissDirection) { setState([this, id] { toggle(id); }); }};
  }

  // Flips a sentence's mark and puts it in its place in the other group. With ids 0 to 4 all at
  // level 0, toggle(1) gives 0, 2, 3, 4, 1; toggle(3) then gives 0, 2, 4, 1, 3; a second toggle(1)
  // brings it back between 0 and 2.
  void toggle(int id) {
    auto it = std::find_if(sentences_.begin(), sentences_.end(), [id](const Sentence& s) { return s.id == id; });
    // An id that is not in the list leaves the order and the marks as they are.
    if (it == sentences_.end()) return;
    // Taken by value before the erase, which destroys the element and invalidates the iterator.
    Sentence s = *it;
    sentences_.erase(it);
    s.level ^= 1;
    // Level-0 sentences first, each group in id order.
    auto at = std::find_if(sentences_.begin(), sentences_.end(), [&](const Sentence& o) {
      // Finds the first sentence that must come after `s`: one of a higher level, or one of the
      // same level with a larger id. If there is none, `at` is the end and the insert appends.
      // This works only while the list is already sorted by level, then id.
      return o.level > s.level || (o.level == s.level && o.id > s.id);
    });
    sentences_.insert(at, s);
  }

  std::vector<Sentence> sentences_;
  // A position in `sentences_`, not an id; -1 matches no row, so nothing is selected at first.
  int selected_ = -1;
};

std::unique_ptr<StateBase> SentenceList::createState() { return std::make_unique<SentenceListState>(); }

// The drill display's look: both texts sweep in on black; "Next" brings a new text.
struct SweepPage {
  static std::unique_ptr<StateBase> createState();
};

class SweepPageState : public State<SweepPage> {
 public:
  Widget build(BuildContext& context) override {
    const auto sentences = sampleSentences(5);
    // The counter only grows, and the remainder wraps it round the five samples: after 7 presses
    // the third sample, index 2, is shown.
    const Sentence& s = sentences[static_cast<std::size_t>(index_ % 5)];
    // Text size follows the window width: 600 gives 40 and 300 gives 20. The pronunciation line
    // takes two thirds of that, about 26.7 at a width of 600.
    const float size = 40 * windowSize(context).width / 600;
    // A sentence without pronunciation gets a box of height 1 in the middle, so the column has
    // three children either way. The label in the corner shows 100 minus the counter, then the
    // sample index, such as "93,2" after 7 presses.
    return Container{
        .color = colors::black,
        .child = Stack{.children = {Center{.child = Column{.children = {ColorSweepText{.text = s.first, .style = {.size = size, .weight = 700}, .colors = kSweep, .align = TextAlign::Center},
                                                                        s.pronounce.empty() ? Widget(SizedBox{.height = 1})
                                                                                            : Widget(Text{.text = s.pronounce,
                                                                                                          .style = {.size = size * 2 / 3, .weight = 700, .color = colors::grey},
                                                                                                          .align = TextAlign::Center}),
                                                                        ColorSweepText{.text = s.second, .style = {.size = size, .weight = 700}, .colors = kSweep, .align = TextAlign::Center}},
                                                           .mainAxisAlignment = MainAxisAlignment::Center}},
                                    Positioned{.top = 8, .right = 12, .child = Text{.text = std::to_string(100 - index_) + "," + std::to_string(index_ % 5), .style = {.weight = 700, .color = Color{0xFF444444}}}},
                                    Positioned{.right = 10,
                                               .bottom = 10,
                                               .child = FloatingActionButton{.icon = icons::stop,
                                                                             .onPressed = [this] { setState([this] { ++index_; }); },
                                                                             .tooltip = "Next sentence"}}},
                       .expand = true}};
  }

 private:
  // Counts presses of the button and is never reduced to the sample range here; the places that
  // need an index take the remainder themselves.
  int index_ = 0;
};

std::unique_ptr<StateBase> SweepPage::createState() { return std::make_unique<SweepPageState>(); }

// Text styles, every icon, buttons and a placeholder that waits for a future.
struct ControlsPage {
  static std::unique_ptr<StateBase> createState();
};

class ControlsPageState : public State<ControlsPage> {
 public:
  // Starts the first load before the first build, so the FutureView is given a real pending future
  // and not a default-constructed one.
  void initState() override { reload(); }

  Widget build(BuildContext&) override {
    std::vector<Widget> iconRow;
    for (IconData i : {icons::account_circle, icons::run_circle, icons::new_label, icons::mark_email_read,
                       icons::play_arrow, icons::favorite, icons::undo, icons::stop, icons::delete_forever, icons::sync}) {
      iconRow.push_back(Padding{.padding = EdgeInsets::all(4), .child = Icon{.icon = i, .size = 32, .color = colors::blueGrey}});
    }
    // The whole page is a single list item, so the builder ignores its index and returns one
    // column with everything in it.
    return ListView{
        .itemCount = 1,
        .itemBuilder = [this, iconRow](BuildContext&, int) -> Widget {
          return Column{.children = {Text{.text = "Headline, 34", .style = {.size = 34}},
                                     Text{.text = "Bold title, 20", .style = {.size = 20, .weight = 700}},
                                     Text{.text = "Body in blue, 16", .style = {.size = 16, .color = colors::blue}},
                                     Text{.text = "Twice the text scale", .textScale = 2},
                                     SizedBox{.height = 12},
                                     Text{.text = "Zoë lernt 中文: café, naïve, 你好! Ünïcödé ñ", .style = {.size = 20}},
                                     SizedBox{.height = 12},
                                     Row{.children = std::move(iconRow)},
                                     Row{.children = {TextButton{.label = "Reload", .onPressed = [this] { reload(); }},
                                                      IconButton{.icon = icons::favorite, .onPressed = [] {}, .tooltip = "A favourite"}}},
                                     FutureView<int>{.future = loads_, .builder = [](BuildContext&, const AsyncSnapshot<int>& s) -> Widget {
                                                          return Text{.text = s.hasData() ? "Loaded " + std::to_string(*s.data) + (s.waiting ? " (reloading...)" : "")
                                                                                          : "Loading...",
                                                                      .style = {.size = 16}};
                                                        }}},
                        .crossAxisAlignment = CrossAxisAlignment::Start,
                        .mainAxisSize = MainAxisSize::Min};
        },
        .padding = EdgeInsets::all(16)};
  }

 private:
  // Replaces the future inside setState, so the next build hands the new one to the FutureView.
  // The counter goes up first: the first load yields 1, the next 2, which makes a reload visible
  // in the text.
  void reload() {
    setState([this] { loads_ = load(++count_); });
  }
  // Static and given `n` by value, so the suspended coroutine holds no pointer to the state and
  // can finish even if the page is gone by then.
  static async::Future<int> load(int n) {
    co_await async::delay(std::chrono::milliseconds(800));
    co_return n;
  }
  async::Future<int> loads_;
  int count_ = 0;
};

std::unique_ptr<StateBase> ControlsPage::createState() { return std::make_unique<ControlsPageState>(); }

struct GalleryHome {
  static std::unique_ptr<StateBase> createState();
};

class GalleryHomeState : public State<GalleryHome> {
 public:
  Widget build(BuildContext& context) override {
    // The order is shared with the choice of `body` below: index 0 is the list, 1 the sweep, 2 the
    // controls. A new page needs an entry here, a higher loop bound and a case there. The array is
    // static, so the builders can use it after this call has returned.
    static const char* const kPages[] = {"Sentences", "Sweep", "Controls"};
    std::vector<Widget> drawer{DrawerHeader{.color = colors::blue,
                                            .child = Text{.text = "Lirra gallery", .style = {.size = 20, .weight = 700, .color = colors::white}}}};
    for (int i = 0; i < 3; ++i) {
      // A context below the Scaffold finds it.
      drawer.push_back(Builder{.build = [this, i](BuildContext& inside) -> Widget {
        return ListRow{.title = Text{.text = kPages[i], .style = {.size = 16}}, .onTap = [this, i, &inside] {
                          // Switches the page first and closes the drawer second; both happen
                          // within the same tap.
                          setState([this, i] { page_ = i; });
                          ScaffoldControl::of(inside).closeDrawer();
                        }};
      }});
    }
    // Each branch is wrapped in Widget because the conditional operator needs a common type for
    // the three page structs.
    Widget body = page_ == 0 ? Widget(SentenceList{}) : page_ == 1 ? Widget(SweepPage{}) : Widget(ControlsPage{});
    // The app bar's button is wrapped in a Builder for the same reason as the drawer rows: it
    // needs a context inside the Scaffold to open the drawer. On the sweep page the floating
    // button is an empty Widget, since its only effect is to go to page 1 and that page has a
    // button of its own.
    return Scaffold{
        .appBar = AppBar{.leading = Builder{.build = [](BuildContext& inside) -> Widget {
                           return IconButton{.icon = icons::account_circle_rounded,
                                             .onPressed = [&inside] { ScaffoldControl::of(inside).openDrawer(); },
                                             .tooltip = "Pages",
                                             .color = colors::white};
                         }},
                         .title = std::string("Gallery: ") + kPages[page_],
                         .actions = {{.label = "Synchronize", .onSelected = [this, &context] { synchronize(context); }}}},
        .body = body,
        .floatingActionButton = page_ == 1 ? Widget() : Widget(FloatingActionButton{.icon = icons::play_arrow,
                                                                                   .onPressed = [this] { setState([this] { page_ = 1; }); },
                                                                                   .tooltip = "Random play"}),
        .drawer = Drawer{.child = Column{.children = std::move(drawer), .crossAxisAlignment = CrossAxisAlignment::Stretch}}};
  }

 private:
  // Returns to the home route before the dialog is shown, so the dialog opens directly above it
  // and not on top of some other route.
  void synchronize(BuildContext& context) {
    Navigator::of(context).popToHome();
    // The controller is kept between openings, so its text is set anew each time and whatever was
    // typed in the last dialog does not reappear.
    text_->setText("sMA=");
    // The dialog's callbacks capture this shared pointer and not `this`, which keeps the
    // controller alive for as long as the dialog or a pending clipboard read needs it.
    auto text = text_;
    showDialog(context, [text](BuildContext& c) -> Widget {
      Host& host = c.runtime().host();
      return AlertDialog{
          .title = "Synchronize Learning Records",
          .content = TextField{.controller = text, .autofocus = true},
          .actions = {TextButton{.label = "Cancel", .onPressed = [&c] { Navigator::of(c).pop(); }},
                      TextButton{.label = "Clear&Paste",
                                 .onPressed = [&host, &c, text] {
                                   // The clipboard is read asynchronously and the answer handled
                                   // on the UI loop, so the field changes some time after the
                                   // press. The dialog stays open meanwhile.
                                   host.clipboardText().subscribe(c.runtime().loop().ref(), [text](const auto& f) {
                                     // hasError is asked first because get() rethrows a stored
                                     // failure. A failed read and a clipboard without text both
                                     // clear the field.
                                     text->setText(!f.hasError() && f.get() ? *f.get() : "");
                                   });
                                 }},
                      TextButton{.label = "Copy To Clipboard", .onPressed = [&host, &c, text] {
                                   // An empty field leaves the clipboard's content untouched; the
                                   // dialog closes in either case.
                                   if (!text->text().empty()) host.setClipboardText(text->text());
                                   Navigator::of(c).pop();
                                 }}}};
    });
  }

  // Index into `kPages`, 0 to 2. It is set from the drawer loop or to 1 by the play button, so the
  // title lookup stays in range.
  int page_ = 0;
  std::shared_ptr<TextEditingController> text_ = std::make_shared<TextEditingController>();
};

std::unique_ptr<StateBase> GalleryHome::createState() { return std::make_unique<GalleryHomeState>(); }

}  // namespace

Widget buildGallery() { return MaterialApp{.title = "Lirra gallery", .theme = {.primary = colors::blue}, .home = GalleryHome{}}; }

// Shows the list without the drawer and the other pages, with a row count chosen by the caller.
// The Synchronize action and the play button are given no callbacks here, so only the rows react
// through code in this app.
Widget buildSentenceList(int rows) {
  return MaterialApp{.title = "Lirra list",
                     .home = Scaffold{.appBar = AppBar{.title = "lirra 0", .actions = {{.label = "Synchronize"}}},
                                      .body = SentenceList{.rows = rows},
                                      .floatingActionButton = FloatingActionButton{.icon = icons::play_arrow, .tooltip = "Random play"}}};
}

}  // namespace gallery
