// The one Windows SDK header that the WebView2 SDK's WebView2.h needs and mingw-w64 10 lacks:
// the token its add_/remove_ event methods exchange (same layout as the SDK's).
#pragma once
#ifndef __eventtoken_h__
#define __eventtoken_h__
#include <windows.h>
typedef struct EventRegistrationToken {
    __int64 value;
} EventRegistrationToken;
#endif
