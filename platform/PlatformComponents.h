#pragma once
// Makes the platform services' components known to layouts by their class
// names: "NotificationsToggle" (the settings switch) and
// "HelpArticlesButton" (the help articles). Call before the first layout is
// built; later calls do nothing.

void RegisterPlatformComponents();
