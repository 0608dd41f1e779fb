import QtQuick
import Pelko

EmptyIllustration {
    asset: "assets/images/empty/data.svg"
    fill: Theme.scheme.secondaryContainer
    points: 3; innerRadiusRatio: 1.0; pointRounding: 0.3; valleyRounding: 0.5
    starRotation: 0; squash: 0.2
}
