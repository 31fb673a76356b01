system_spawner_playerSpawner.pb.txt
ui_name: "Player Spawner"
ui_description: "Where a player character enters the scene."
ui_group: "System"
mapLayer: MAPLAYER_CHARACTERS
views {
  orientation: ORIENTATION_S
  texture {
    filename: "props/playerSpawner.png"
    uv_rect {
      x: 0
      y: -0.0321409814
      width: 1.0252943
      height: 1.08992302
    }
  }
  render {
    bounds {
      width: 1
      height: 0.1
      depth: 1
    }
  }
  mesh {
    bounds {
      width: 1
      height: 0.1
      depth: 1
    }
    meshdata {
      position_x: 0
      position_x: 1
      position_x: 1
      position_x: 0
      position_y: 0
      position_y: 0
      position_y: 0.1
      position_y: 0.1
      position_z: 0
      position_z: 0
      position_z: 0
      position_z: 0
      uv0_u: 0
      uv0_u: 1
      uv0_u: 1
      uv0_u: 0
      uv0_v: 0
      uv0_v: 0
      uv0_v: 1
      uv0_v: 1
      tri_indexes: 0
      tri_indexes: 1
      tri_indexes: 2
      tri_indexes: 0
      tri_indexes: 2
      tri_indexes: 3
    }
  }
}
