import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/proxy.svg"
    fill: Theme.scheme.secondaryContainer
    points: 12; innerRadiusRatio: 0.8; pointRounding: 0.5; valleyRounding: 0.4
    starRotation: 0; squash: 0.6
}
