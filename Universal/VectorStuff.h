// Byte-vector tests behind one shared instance.
#pragma once

class VectorStuffImp {
public:
    // True when no byte of the range has its high bit set (also for none).
    virtual bool ContainsOnlyLowBytes(const unsigned char* data, long length) = 0;

protected:
    ~VectorStuffImp() = default;
};

class VectorStuffScalarImp : public VectorStuffImp {
public:
    bool ContainsOnlyLowBytes(const unsigned char* data, long length) override;

protected:
    ~VectorStuffScalarImp() = default;
};

// The one instance, made on first use and kept for the life of the process.
VectorStuffImp* VectorStuff();
