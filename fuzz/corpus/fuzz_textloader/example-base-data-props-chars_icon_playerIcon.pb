chars_icon_playerIcon.pb.txt
ui_name: "Actor"
ui_description: "Marks a character placed in a scene."
ui_group: "System"
mapLayer: MAPLAYER_CHARACTERS
views {
  orientation: ORIENTATION_S
  texture {
    filename: "props/playerIcon.png"
    uv_rect {
      x: 0.179501578
      y: 0.0221376847
      width: 0.666652262
      height: 1.03800309
    }
  }
  render {
    bounds {
      width: 0.5
      height: 1.8
      depth: 0.5
    }
  }
  mesh {
    bounds {
      width: 0.5
      height: 1.8
      depth: 0.5
    }
    meshdata {
      position_x: 0
      position_x: 0.5
      position_x: 0.5
      position_x: 0
      position_y: 0
      position_y: 0
      position_y: 1.8
      position_y: 1.8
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
