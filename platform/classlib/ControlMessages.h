// The class library's own message numbers: notifications between controls (CM_*) and the
// messages reflected back to the control that caused them (CN_*).
#pragma once

#include <cstdint>

// CM numbers run from CM_BASE + 0 to CM_BASE + 55 (0xB000 to 0xB037) with no gaps. Add a new one
// at the next free offset: inserting in the middle would renumber every later message, and senders
// and receivers built on the old values would no longer agree.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_ACTIVATE = CM_BASE + 0;
constexpr uint32_t CM_DEACTIVATE = CM_BASE + 1;
constexpr uint32_t CM_GOTFOCUS = CM_BASE + 2;
constexpr uint32_t CM_LOSTFOCUS = CM_BASE + 3;
constexpr uint32_t CM_CANCELMODE = CM_BASE + 4;
constexpr uint32_t CM_DIALOGKEY = CM_BASE + 5;
constexpr uint32_t CM_DIALOGCHAR = CM_BASE + 6;
constexpr uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
constexpr uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr uint32_t CM_HITTEST = CM_BASE + 10;
constexpr uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
constexpr uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr uint32_t CM_COLORCHANGED = CM_BASE + 13;
constexpr uint32_t CM_FONTCHANGED = CM_BASE + 14;
constexpr uint32_t CM_CURSORCHANGED = CM_BASE + 15;
constexpr uint32_t CM_CTL3DCHANGED = CM_BASE + 16;
constexpr uint32_t CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr uint32_t CM_TEXTCHANGED = CM_BASE + 18;
constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr uint32_t CM_MENUCHANGED = CM_BASE + 21;
constexpr uint32_t CM_APPKEYDOWN = CM_BASE + 22;
constexpr uint32_t CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr uint32_t CM_BUTTONPRESSED = CM_BASE + 24;
constexpr uint32_t CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr uint32_t CM_ENTER = CM_BASE + 26;
constexpr uint32_t CM_EXIT = CM_BASE + 27;
constexpr uint32_t CM_DESIGNHITTEST = CM_BASE + 28;
constexpr uint32_t CM_ICONCHANGED = CM_BASE + 29;
constexpr uint32_t CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr uint32_t CM_INVOKEHELP = CM_BASE + 31;
constexpr uint32_t CM_WINDOWHOOK = CM_BASE + 32;
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
constexpr uint32_t CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr uint32_t CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr uint32_t CM_WININICHANGE = CM_BASE + 37;
constexpr uint32_t CM_FONTCHANGE = CM_BASE + 38;
constexpr uint32_t CM_TIMECHANGE = CM_BASE + 39;
constexpr uint32_t CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr uint32_t CM_UIACTIVATE = CM_BASE + 41;
constexpr uint32_t CM_UIDEACTIVATE = CM_BASE + 42;
constexpr uint32_t CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr uint32_t CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr uint32_t CM_GETDATALINK = CM_BASE + 45;
constexpr uint32_t CM_CHILDKEY = CM_BASE + 46;
constexpr uint32_t CM_DRAG = CM_BASE + 47;
constexpr uint32_t CM_HINTSHOW = CM_BASE + 48;
constexpr uint32_t CM_DIALOGHANDLE = CM_BASE + 49;
constexpr uint32_t CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr uint32_t CM_RECREATEWND = CM_BASE + 51;
constexpr uint32_t CM_INVALIDATE = CM_BASE + 52;
constexpr uint32_t CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr uint32_t CM_CONTROLCHANGE = CM_BASE + 54;
// CM_CHANGED, at 0xB037, is the highest CM number, well below CN_BASE (0xBC00), so the two ranges
// cannot overlap.
constexpr uint32_t CM_CHANGED = CM_BASE + 55;

// Notifications that a parent reflects back to the child they are about.
constexpr uint32_t CN_BASE = 0xBC00;
// Each CN number is CN_BASE plus its own offset. The offsets are neither consecutive nor sorted
// here, and no two are equal, so a handler can dispatch on the value alone. The smallest value is
// 0xBC2F and the largest, with offset 0x0138, is 0xBD38.
constexpr uint32_t CN_CHARTOITEM = CN_BASE + 0x002F;
constexpr uint32_t CN_COMMAND = CN_BASE + 0x0111;
constexpr uint32_t CN_CTLCOLOREDIT = CN_BASE + 0x0133;
constexpr uint32_t CN_CTLCOLORSTATIC = CN_BASE + 0x0138;
constexpr uint32_t CN_HSCROLL = CN_BASE + 0x0114;
constexpr uint32_t CN_VSCROLL = CN_BASE + 0x0115;
// CN_KEYDOWN, CN_KEYUP and CN_CHAR take the adjacent offsets 0x0100 to 0x0102; keep them apart
// from any new offset.
constexpr uint32_t CN_KEYDOWN = CN_BASE + 0x0100;
constexpr uint32_t CN_KEYUP = CN_BASE + 0x0101;
constexpr uint32_t CN_CHAR = CN_BASE + 0x0102;
constexpr uint32_t CN_SYSKEYDOWN = CN_BASE + 0x0104;
constexpr uint32_t CN_SYSCHAR = CN_BASE + 0x0106;
constexpr uint32_t CN_NOTIFY = CN_BASE + 0x004E;
