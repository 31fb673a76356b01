street_lamp.pb.txt
ui_name: "Street Lamp"
ui_description: "A lamp post that lights the street around it."
ui_group: "Street"
ui_tag: "light"
mapLayer: MAPLAYER_PROPS
coverAmount: COVERAMOUNT_NONE
views {
  orientation: ORIENTATION_S
  texture {
    filename: "props/street_lamp.png"
    uv_rect {
      x: 0.161305651
      y: -0.00197598524
      width: 0.70966208
      height: 1.03151107
    }
  }
  render {
    bounds {
      width: 0.3
      height: 3
      depth: 0.3
    }
  }
  mesh {
    bounds {
      width: 0.3
      height: 3
      depth: 0.3
    }
    meshdata {
      position_x: 0
      position_x: 0.3
      position_x: 0.3
      position_x: 0
      position_y: 0
      position_y: 0
      position_y: 3
      position_y: 3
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
