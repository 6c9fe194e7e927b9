// The recording notice: shown before the first recording of the day. Its
// text comes from the program when it has one; otherwise it explains how a
// recording works.
import { connect } from "../protocol";
import { showMessageDialog } from "../messageDialog";

connect();
void showMessageDialog({
  defaultKey: "M_REC_NOTICE",
  defaultText:
    "Your voice is recorded while the song plays.\nUse headphones so the song does not get into the recording, then press OK to add a record track.",
});
