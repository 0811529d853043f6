#pragma once
// Start-up of the tutorial's scene: makes its components known to layouts by
// their class names ("TutorialArrowMgr" with "sprites": the arrow pictures
// by sprite index, "TutorialHand", "DismissTutorialButton"), before
// assets/layouts/tutorial.json is built under "CanvasMgr".

void RegisterTutorialComponents();
