barrel.pb.txt
ui_name: "Barrel"
ui_description: "A steel oil barrel."
ui_group: "Dockside"
ui_tag: "container"
ui_tag: "metal"
mapLayer: MAPLAYER_PROPS
coverAmount: COVERAMOUNT_MEDIUM
views {
  orientation: ORIENTATION_S
  texture {
    filename: "props/barrel.png"
    uv_rect {
      x: 0.0638297871
      y: -0.0669275671
      width: 0.914873838
      height: 1.14793968
    }
  }
  render {
    bounds {
      width: 0.6
      height: 0.9
      depth: 0.6
    }
  }
  mesh {
    bounds {
      width: 0.6
      height: 0.9
      depth: 0.6
    }
    meshdata {
      position_x: 0
      position_x: 0.6
      position_x: 0.6
      position_x: 0
      position_y: 0
      position_y: 0
      position_y: 0.9
      position_y: 0.9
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
