crate.pb.txt
ui_name: "Crate"
ui_description: "A wooden shipping crate. Characters can take cover behind it."
ui_group: "Dockside"
ui_tag: "container"
ui_tag: "wood"
mapLayer: MAPLAYER_PROPS
coverAmount: COVERAMOUNT_HEAVY
views {
  orientation: ORIENTATION_S
  texture {
    filename: "props/crate.png"
    uv_rect {
      x: 0
      y: -0.0158670656
      width: 1.0252943
      height: 1.03173411
    }
  }
  render {
    bounds {
      width: 1
      height: 1
      depth: 1
    }
  }
  mesh {
    bounds {
      width: 1
      height: 1
      depth: 1
    }
    meshdata {
      position_x: 0
      position_x: 1
      position_x: 1
      position_x: 0
      position_y: 0
      position_y: 0
      position_y: 1
      position_y: 1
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
  grid_data {
    width: 1
    depth: 1
    flagmap: 1
  }
}
