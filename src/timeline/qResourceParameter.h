/*
 * Declares the curve resources, each owning its curve object and handing it out through the one
 * getter of its type.
 */
#pragma once
// Curve resources: one, two or three key curves read from <parameter> keys.
#include <memory>

#include "timeline/qParameter.h"
#include "timeline/qResource.h"

class qResourceParameter : public qResource {
public:
    qResourceParameter();
    ~qResourceParameter() override;
    bool init() override;
    void getParameter(qParameter*& out) override;
    // Null until init runs.
    std::unique_ptr<qParameter> object;
};

// Its three curves do not accept flat interpolation.
class qResourceParameter3D : public qResource {
public:
    qResourceParameter3D();
    ~qResourceParameter3D() override;
    bool init() override;
    void getParameter3D(qParameter3D*& out) override;
    std::unique_ptr<qParameter3D> object;
};

class qResourceParameter2D : public qResource {
public:
    qResourceParameter2D();
    ~qResourceParameter2D() override;
    bool init() override;
    void getParameter2D(qParameter2D*& out) override;
    std::unique_ptr<qParameter2D> object;
};
