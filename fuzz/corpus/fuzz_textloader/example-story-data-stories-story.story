story.story.txt
id: "A night at the docks"
description: "Get past the harbor guard and onto the pier."
startScene: "dockside"
scenes: "dockside"
allowCharacterGen: true
