// The table of every "IMGS" image the program loads by name: its stem, the
// skin prefixes it exists under, its size and what it shows. The build's
// image generator draws from it, and the tests check the embedded set
// against it, so a name added here is drawn, embedded and checked at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Under which names a row exists. A skin-dependent image is "<PREFIX>_<stem>";
// an image without prefix serves every skin and is drawn in the dark or the
// light palette.
enum SkinSet : uint8_t {
  kStars = 1,        // STARS_<stem>, dark palette
  kWhite = 2,        // WHITE_<stem>, light palette
  kBlack = 4,        // BLACK_<stem>: fixed names asked for whatever the skin
  kPlain = 8,        // <stem>, dark palette
  kPlainLight = 16,  // <stem>, light palette
  kBothSkins = kStars | kWhite,
};

// The skin an image is drawn for; decides the palette.
enum class ImageSkin : uint8_t { Stars, White, Black, Plain, PlainLight };

// How a row's indices extend its stem: none, "_0".."_n-1" or "0".."n-1".
enum class Suffix : uint8_t { None, Underscore, Bare };

// The picture a row shows; the generator has one painter per look. The
// `state` of a name (its index) means what the look says.
enum class Look : uint8_t {
  Button,       // rounded button with icon and/or caption; 0 normal, 1 hover, 2 pressed;
                // with arg 1 an indicator: 0 off, 1 on
  PrimaryButton,// the same in the accent colour (OK, send, update)
  FlatButton,   // window-style button: glyph on the strip; 0 normal, 1 hover, 2 pressed
  CloseButton,  // FlatButton whose hover and press turn red; arg 0: the index is the state,
                // -1: the index is a skin value 0..3 (drawn at rest), 1: one name, hovered
  MaxButton,    // 0..2 maximise face, 3..5 restore face
  ToolToggle,   // tool bar panel toggle: 0 off (keyed on the bar colour), 1 on or hovered
  ToolItem,     // tool bar button: 0 normal, 1 hovered, 2 unavailable
  ToolField,    // tool bar drop-down field (the program writes the value)
  Tooltip,      // dark hint box with a caption
  Tab,          // card page tab: 0 normal, 1 shown
  Bar,          // row highlight; 0 plain, 1 current (arg 1: current whatever the index)
  Line,         // thin accent line; 0 hover, 1 current
  Corner,       // rounded frame corner piece; arg = corner (0 TL, 1 BL, 2 TR, 3 BR), or -1
                // for a row of all four in that order
  StripCorner,  // the same; top corners on the title strip, bottom ones on the panel
  StatusCap,    // title-form end caps; arg = status, state = piece
  StatusDot,    // status disc; arg + index = status (0 none, 1 good, 2 serious, 3 warning,
                // 4 all, 5 a plain blue point)
  StatusRing,   // ring around the selected timeline entry; arg = colour
  Icon,         // one icon-font glyph; arg = colour role
  Badge,        // red dot (arg 0) or count badge
  Switch,       // on/off slide switch; arg 1 = on
  FilterSwitch, // navigator status switch; arg = status, state 0 off, 1 on
  Swatch,       // theme swatch; arg = skin value
  Radio,        // view tab / date mode mark; 0 off, 1 on
  Check,        // explorer filter select box; 0 off, 1 on
  Grip,         // resize grip, dotted diagonal
  Pad,          // explorer control pad with its own alpha; state = skin value
  Ball,         // explorer control ball with its own alpha
  Stars,        // importance stars; state + 1 filled
  Nexus,        // loose (0) or close (1) relation mark
  Title,        // About panel title: logo and product name
  Dialog,       // input box background with its labels and fields
  GroupFrame,   // frame around the tool bar's creation group, opaque
  EndCap,       // tool bar end piece; arg 0 left, 1 right
  ZoomBar,      // zoom slider track
  ZoomThumb,    // zoom slider thumb
  WaitDot,      // wait animation frame; state = frame
  Ruler,        // ruler corner
  Marker,       // small marker; arg 0 date notch, 1 element mark, 2 map pin
};

// Where an image sits: the colour its edges are smoothed against. Images are
// drawn with black as the transparent colour unless `opaque` is set, in which
// case their background is this colour (the program either copies them as
// they are or keys that very colour out).
enum class Tone : uint8_t {
  None,       // over both skins: hard edges on black
  Window,     // window background, also the top bar
  ToolBar,    // tool bar background
  Panel,      // panel, list and page background
  Strip,      // title strips and the card frame
  Highlight,  // highlighted menu row
  Start,      // the white start page
  StartList,  // the start page's list side
  GripKey,    // the card grip's transparent colour
  Explorer,   // the explorer's bottom panel
  Key05,      // the explorer select boxes' transparent colour 0xFF050505
  Options,    // the options panel
};

struct SkinImageRow {
  const char* stem;
  uint8_t skins;        // SkinSet bits
  int16_t width, height;
  uint8_t count;        // names made from the stem (1 with Suffix::None)
  Suffix suffix;
  Look look;
  Tone tone;
  bool opaque;
  int8_t arg;           // look-dependent, see Look
  const char* icon;     // glyph name of the icon font, or null
  const char* caption;  // GBK caption drawn into the image, or null
  bool guessed;         // size or look chosen here, not given by the program's layout
  const char* shows;
};

const std::vector<SkinImageRow>& SkinImageRows();

// One resource name with its row and index.
struct SkinImageName {
  std::string name;
  const SkinImageRow* row;
  int state;
  ImageSkin skin;
};

// Every name of the table, in table order.
std::vector<SkinImageName> ExpandSkinImageNames();
