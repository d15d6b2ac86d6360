#include "AccessFixture.h"

#include "access/AccessUIElement.h"

namespace {

using Kind = AccessError::Kind;

Kind kindOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const AccessError& e) {
        return e.kind();
    }
    return Kind::success;
}

TEST(AccessErrorTest, CodesDescriptionsAndUnknown)
{
    struct Case {
        qint32 code;
        Kind kind;
        const char* text;
        const char* caseText;
    };
    const Case cases[] = {
        {0, Kind::success, "Success", "AccessError.success"},
        {-25204, Kind::cannotComplete, "Cannot Complete", "AccessError.cannotComplete"},
        {-25212, Kind::noValue, "No Value", "AccessError.noValue"},
        {-25214, Kind::notEnoughPrecision, "Not Enough Precision", "AccessError.notEnoughPrecision"},
        {-25299, Kind::unknown, "Unknown Error: -25299", "AccessError.unknown(-25299)"},
        {7, Kind::unknown, "Unknown Error: 7", "AccessError.unknown(7)"},
    };
    for (const Case& c : cases) {
        AccessError e(c.code);
        EXPECT_EQ(e.kind(), c.kind) << c.code;
        EXPECT_EQ(e.axCode(), c.code);
        EXPECT_EQ(e.errorDescription(), QString::fromUtf8(c.text));
        EXPECT_EQ(e.caseDescription(), QString::fromUtf8(c.caseText));
    }
}

TEST(AccessVocabularyTest, RawValuesAndExceptions)
{
    EXPECT_EQ(rawValue(Attribute::selectedTextRange), "AXSelectedTextRange");
    EXPECT_EQ(rawValue(Attribute::url), "AXURL");
    EXPECT_EQ(rawValue(Attribute::rtfForRangeParameterized), "AXRTFForRange");
    EXPECT_EQ(rawValue(Attribute::childrenInNavigationOrder), "AXChildrenInNavigationOrder");
    EXPECT_EQ(AccessVocabulary::attribute("AXLineForIndex"), Attribute::lineForIndexParameterized);
    EXPECT_EQ(AccessVocabulary::attribute("AXURL"), Attribute::url);
    EXPECT_EQ(AccessVocabulary::attribute("axRole"), std::nullopt);
    EXPECT_EQ(AccessVocabulary::subrole("AXSwitch"), Subrole::switchSubrole);
    EXPECT_EQ(rawValue(AXNotification::uiElementDestroyed), "AXUIElementDestroyed");
    EXPECT_EQ(rawValue(AccessAction::delete_), "AXDelete");
    EXPECT_EQ(rawValue(AccessAction::showDefaultUI), "AXShowDefaultUI");
    EXPECT_EQ(rawValue(Role::unknown), "AXUnknown");
    EXPECT_EQ(AccessVocabulary::role("AXWebArea"), Role::webArea);
    EXPECT_EQ(AccessVocabulary::orientation(2), Orientation::horizontal);
    EXPECT_EQ(AccessVocabulary::orientation(3), std::nullopt);
}

class AccessUIElementTest : public AccessTest {};

TEST_F(AccessUIElementTest, LenientReadsStrictWrites)
{
    AXElementRef ref = ax().addElement(10, "AXTextField", {{"AXValue", AXValue(QStringLiteral("hello"))}});
    AccessUIElement element(ref);
    EXPECT_EQ(element.attributeValue<QString>(Attribute::role), QStringLiteral("AXTextField"));
    EXPECT_EQ(kindOf([&] { element.attributeValue<QPointF>(Attribute::role); }), Kind::illegalArgument);
    EXPECT_EQ(element.attributeValue<QString>(Attribute::title), std::nullopt);  // no value
    ax().setAttributeError(ref, "AXTitle", AXErrorCode::attributeUnsupported);
    EXPECT_EQ(element.attributeValue<QString>(Attribute::title), std::nullopt);
    EXPECT_FALSE(element.isAttributeSettable(Attribute::title));
    ax().setAttributeError(ref, "AXHelp", AXErrorCode::cannotComplete);
    EXPECT_EQ(kindOf([&] { element.attributeValue<QString>(Attribute::help); }), Kind::cannotComplete);
    EXPECT_EQ(kindOf([&] { element.isAttributeSettable(Attribute::help); }), Kind::cannotComplete);

    // Writing an attribute the element does not support is an error.
    EXPECT_EQ(kindOf([&] { element.setAttributeValue(Attribute::title, AXValue(QStringLiteral("x"))); }),
              Kind::attributeUnsupported);
    ax().setSettable(ref, "AXValue");
    EXPECT_EQ(kindOf([&] { element.setAttributeValue(Attribute::value, AXValue(QStringLiteral("x"))); }),
              Kind::success);
    EXPECT_EQ(element.attributeValue<QString>(Attribute::value), QStringLiteral("x"));
}

TEST_F(AccessUIElementTest, UnpacksErrorsGeometryAndElements)
{
    AXElementRef parent = ax().addElement(10, "AXGroup");
    AXElementRef child = ax().addElement(10, "AXButton");
    ax().addChildren(parent, {child});
    ax().setAttribute(child, "AXSelectedTextRange", AXValue(AXRange{2, 3}));
    ax().setAttribute(child, "AXErr0", AXValue(AXErrorValue{0}));
    ax().setAttribute(child, "AXErr1", AXValue(AXErrorValue{-25204}));
    ax().setAttribute(child, "AXErr2", AXValue(AXErrorValue{-25299}));
    ax().placeElement(child, QRectF(5, 6, 70, 80));
    AccessUIElement element(child);
    EXPECT_EQ(element.attributeValue<AXRange>(Attribute::selectedTextRange), (AXRange{2, 3}));
    EXPECT_EQ(element.attributeValueNamed<AccessError>("AXErr0")->kind(), Kind::success);
    EXPECT_EQ(element.attributeValueNamed<AccessError>("AXErr1")->kind(), Kind::cannotComplete);
    EXPECT_EQ(element.attributeValueNamed<AccessError>("AXErr2")->axCode(), -25299);
    EXPECT_EQ(element.attributeValue<QPointF>(Attribute::position), QPointF(5, 6));
    EXPECT_EQ(element.attributeValue<QSizeF>(Attribute::size), QSizeF(70, 80));

    AccessUIElementPtr up = *element.attributeValue<AccessUIElementPtr>(Attribute::parent);
    EXPECT_EQ(*up, AccessUIElement(parent));
    EXPECT_EQ(up->hash(), AccessUIElement(parent).hash());
    auto kids = AccessUIElement(parent).children();
    ASSERT_TRUE(kids);
    ASSERT_EQ(kids->size(), 1);
    EXPECT_EQ(*kids->first(), element);

    // children: any failure is absent; a list of the wrong entry type fails the whole read.
    ax().setElementError(parent, AXErrorCode::cannotComplete);
    EXPECT_EQ(AccessUIElement(parent).children(), std::nullopt);
    ax().setAttribute(child, "AXChildren", AXValue(AXValueList{AXValue(QStringLiteral("x"))}));
    EXPECT_EQ(element.children(), std::nullopt);
    EXPECT_EQ(kindOf([&] { element.attributeValues<AccessUIElementPtr>(Attribute::children); }), Kind::illegalArgument);
}

TEST_F(AccessUIElementTest, NameListsAndActions)
{
    AXElementRef ref = ax().addElement(10, "AXButton", {{"AXTitle", AXValue("OK")}, {"AXPrivateThing", AXValue(1)}});
    AccessUIElement element(ref);
    EXPECT_TRUE(element.attributeNames().contains("AXPrivateThing"));
    QList<Attribute> known = element.attributes();
    EXPECT_TRUE(known.contains(Attribute::role));
    EXPECT_TRUE(known.contains(Attribute::title));
    EXPECT_EQ(known.size(), element.attributeNames().size() - 1);

    ax().setActions(ref, {"AXPress", "AXCustomThing", "AXShowMenu"});
    EXPECT_EQ(element.actions(), (QList<AccessAction>{AccessAction::press, AccessAction::showMenu}));
    EXPECT_EQ(kindOf([&] { element.performAccessAction(AccessAction::press); }), Kind::success);
    ax().setActionResult(ref, "AXPress", AXErrorCode::cannotComplete);
    EXPECT_EQ(kindOf([&] { element.performAccessAction(AccessAction::press); }), Kind::cannotComplete);
}

TEST_F(AccessUIElementTest, ObserverRegistrationsAndDispatch)
{
    AXElementRef ref = ax().addElement(42, "AXTextArea");
    QList<AXNotification> seen;
    AccessObserver observer(42, [&](AccessObserver&, const AccessUIElementPtr& element, AXNotification n) {
        EXPECT_EQ(element->element(), ref);
        seen << n;
    });
    AccessUIElement element(ref);
    observer.addNotification(AXNotification::valueChanged, element);
    observer.addNotification(AXNotification::valueChanged, element);     // twice is fine
    observer.removeNotification(AXNotification::titleChanged, element);  // never registered: fine
    ax().post(ref, "AXValueChanged");
    observer.addNotification(AXNotification::selectedTextChanged, element);
    ax().post(ref, "AXSelectedTextChanged");
    ax().post(ref, "AXPrivateNotification");
    observer.stop();
    ax().post(ref, "AXValueChanged");
    EXPECT_EQ(seen, (QList<AXNotification>{AXNotification::valueChanged, AXNotification::selectedTextChanged}));
    EXPECT_EQ(observer.application()->element(), ax().application(42));
}

}  // namespace
