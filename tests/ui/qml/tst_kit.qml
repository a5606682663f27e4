import QtQuick
import QtTest
import Dorvo

Item {
    id: page
    width: 600
    height: 400

    Component { id: switchComponent; DorvoSwitch {} }
    Component { id: pillComponent; Pill { label: "Send" } }
    Component { id: dotComponent; StatusDot {} }
    Component { id: modeComponent; ModeSwitch {} }
    Component {
        id: hiddenGlyphComponent
        Rectangle {
            property alias glyph: icon
            width: 32
            height: 32
            color: "black"
            visible: false
            Glyph { id: icon; anchors.fill: parent; name: "square"; color: "red" }
        }
    }

    TestCase {
        name: "DorvoSwitch"
        when: windowShown

        function test_tapAsksForTheOppositeValue() {
            const asked = []
            const toggle = createTemporaryObject(switchComponent, page, { value: false, action: v => asked.push(v) })
            mouseClick(toggle)
            compare(asked, [true])
            // The switch shows what it is given, not what was tapped.
            compare(toggle.value, false)
            toggle.value = true
            mouseClick(toggle)
            compare(asked, [true, false])
        }

        function test_withoutActionTapsAreIgnored() {
            const toggle = createTemporaryObject(switchComponent, page, { value: true })
            tryCompare(toggle, "t", 1)
            mouseClick(toggle)
            compare(toggle.value, true)
            compare(toggle.t, 1)
        }

        function test_looksFollowTheValue() {
            const toggle = createTemporaryObject(switchComponent, page, { value: false })
            const track = findChild(toggle, "track")
            const thumb = findChild(toggle, "thumb")
            verify(Qt.colorEqual(track.color, Theme.raised))
            verify(Qt.colorEqual(track.border.color, Theme.line))
            verify(Qt.colorEqual(thumb.color, Theme.muted))
            compare(thumb.x, 4)
            compare(thumb.width, 21)

            toggle.value = true
            tryCompare(toggle, "t", 1)
            verify(Qt.colorEqual(track.color, Theme.lime))
            verify(Qt.colorEqual(track.border.color, Theme.lime))
            verify(Qt.colorEqual(thumb.color, Theme.background))
            compare(thumb.x, 54 - 4 - 21)
            compare(thumb.width, 21)
        }

        function test_thumbStretchesInMidTravel() {
            const toggle = createTemporaryObject(switchComponent, page, { value: false })
            toggle.t = 0.5
            tryCompare(toggle, "t", 0.5)
            fuzzyCompare(toggle.thumbWidth, 21 * 1.35, 0.001)
        }
    }

    TestCase {
        name: "Pill"
        when: windowShown

        function test_withoutActionIsDisabledAndFaded() {
            const pill = createTemporaryObject(pillComponent, page)
            verify(!pill.enabled)
            tryCompare(pill, "opacity", 0.4)
            mousePress(pill)
            compare(pill.pressed, false)
            compare(pill.scale, 1)
            mouseRelease(pill)
        }

        function test_tapRunsTheAction() {
            let taps = 0
            const pill = createTemporaryObject(pillComponent, page, { action: () => taps++ })
            verify(pill.enabled)
            compare(pill.opacity, 1)
            mousePress(pill)
            tryCompare(pill, "scale", 0.94)
            mouseRelease(pill)
            compare(taps, 1)
            tryCompare(pill, "scale", 1)
        }

        function test_sizes() {
            const small = createTemporaryObject(pillComponent, page)
            const big = createTemporaryObject(pillComponent, page, { big: true })
            compare(small.height, 46)
            compare(big.height, 60)
        }
    }

    TestCase {
        name: "Glyph"
        when: windowShown

        function greenPixels(image) {
            let count = 0
            for (let y = 0; y < image.height; ++y) {
                for (let x = 0; x < image.width; ++x) {
                    const pixel = image.pixel(x, y)
                    if (pixel.g > 0.7 && pixel.r < 0.3)
                        ++count
                }
            }
            return count
        }

        // Icons are painted only while shown: one that changed while hidden shows its new look.
        function test_paintedWhenItComesIntoView() {
            const box = createTemporaryObject(hiddenGlyphComponent, page)
            waitForRendering(page)
            box.glyph.color = "lime"
            waitForRendering(page)
            box.visible = true
            waitForRendering(box)
            verify(greenPixels(grabImage(box)) > 40)
        }
    }

    TestCase {
        name: "StatusDot"
        when: windowShown

        function test_onlineIsLimeWithRing() {
            const dot = createTemporaryObject(dotComponent, page, { online: true, size: 10 })
            compare(dot.width, 24)
            verify(Qt.colorEqual(findChild(dot, "dot").color, Theme.lime))
            verify(findChild(dot, "ring").visible)
        }

        function test_offlineIsFaintWithoutRing() {
            const dot = createTemporaryObject(dotComponent, page, { online: false, size: 10 })
            verify(Qt.colorEqual(findChild(dot, "dot").color, Theme.faint))
            verify(!findChild(dot, "ring").visible)
        }
    }

    TestCase {
        name: "ModeSwitch"
        when: windowShown

        SignalSpy { id: picks; signalName: "picked" }

        function test_showsAndReportsTheView() {
            const toggle = createTemporaryObject(modeComponent, page, { proView: false })
            picks.target = toggle
            picks.clear()
            const dorvoChip = findChild(toggle, "dorvoChip")
            const proChip = findChild(toggle, "proChip")
            verify(dorvoChip.active)
            verify(!proChip.active)
            tryVerify(() => Qt.colorEqual(dorvoChip.color, Theme.lime))

            mouseClick(proChip)
            compare(picks.count, 1)
            compare(picks.signalArguments[0][0], true)

            toggle.proView = true
            verify(proChip.active)
            verify(!dorvoChip.active)
            tryVerify(() => Qt.colorEqual(proChip.color, Theme.lime))
            mouseClick(dorvoChip)
            compare(picks.signalArguments[1][0], false)
        }
    }
}
