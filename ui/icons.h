#pragma once
// Code points of the Material Icons font. The font ships one (filled) style; a rounded variant
// is drawn with the same glyph.

#include "ui/text.h"

namespace ui::icons {

inline constexpr IconData account_circle{0xe853};
inline constexpr IconData account_circle_rounded = account_circle;
inline constexpr IconData add{0xe145};
inline constexpr IconData arrow_back{0xe5c4};
inline constexpr IconData check{0xe5ca};
inline constexpr IconData close{0xe5cd};
inline constexpr IconData content_copy{0xe14d};
inline constexpr IconData content_cut{0xe14e};
inline constexpr IconData content_paste{0xe14f};
inline constexpr IconData delete_forever{0xe92b};
inline constexpr IconData favorite{0xe87d};
inline constexpr IconData info{0xe88e};
inline constexpr IconData mark_email_read{0xf18c};
inline constexpr IconData mark_email_read_rounded = mark_email_read;
inline constexpr IconData menu{0xe5d2};
inline constexpr IconData more_vert{0xe5d4};
inline constexpr IconData new_label{0xe609};
inline constexpr IconData play_arrow{0xe037};
inline constexpr IconData run_circle{0xef6f};
inline constexpr IconData school{0xe80c};
inline constexpr IconData select_all{0xe162};
inline constexpr IconData stop{0xe047};
inline constexpr IconData sync{0xe627};
inline constexpr IconData undo{0xe166};

}  // namespace ui::icons
