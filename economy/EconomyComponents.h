#pragma once
// Registers the economy's components with the layout builder, so that
// layouts name them like widgets ("StoreItem": {}, "ShopButton": {}).

void RegisterEconomyComponents();
