#pragma once
// Registers the economy's components with the layout builder, so that
// layouts name them like widgets ("StoreItem": {}, "ShopButton": {}).

void RegisterEconomyComponents();

namespace engine {
class World;
}
// Attaches what the game's screens need from the economy beyond their
// layouts: every shop button ("ButtonShop") opens the store, and the puzzle
// screen gets its rewarded-video button. Returns the number of components
// and objects it added.
int InstallEconomy(engine::World& world);
