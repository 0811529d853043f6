#pragma once
// Registers the live events' components with the layout builder.
void RegisterEventsComponents();
